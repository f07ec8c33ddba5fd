#pragma once

namespace qm {

// Maps the Windows face names that settings and documents carry ("宋体",
// "黑体", ...) to installed CJK faces, so Chinese shows properly. The names
// themselves stay unchanged wherever they are stored.
void InstallFontSubstitutions();

}  // namespace qm
