#pragma once

#include <QString>

#include "settings/ini_store.h"

namespace qm {

// Keys of section SYSTEM. Each key carries the default of its reader; where
// the settings dialog shows a different fallback, a second constant carries
// it (suffix Dialog).
struct TextKey {
  const char* name;
  const char* def;  // UTF-8
};
struct IntKey {
  const char* name;
  int def;
};
struct BoolKey {
  const char* name;
  bool def;
};

inline constexpr const char* kSection = "SYSTEM";

namespace keys {
// Written by the settings dialog, in this order.
inline constexpr TextKey Title{"Title", "启明软件选举计票工具"};
inline constexpr TextKey TitleDialog{"title", ""};
inline constexpr TextKey SubTitle{"subTitle", ""};
inline constexpr BoolKey SelectAllByDefault{"Checkall", false};
inline constexpr BoolKey ShowBallotNumber{"Showno", false};
inline constexpr BoolKey AutoSize{"AutoConfig", false};
inline constexpr BoolKey DoubleScreen{"DoubleScreen", false};
// The projector shows the chart alone on its own screen, the operator's
// screen the controls and a miniature of it.
inline constexpr BoolKey PresenterMode{"PresenterMode", false};
inline constexpr TextKey ProjectorScreen{"ProjectorScreen", ""};
inline constexpr BoolKey ShowInfoLbls{"ShowInfoLbls", true};
inline constexpr BoolKey View3D{"View3D", true};
inline constexpr BoolKey View3DWalls{"View3DWalls", true};
inline constexpr BoolKey BarPen{"BarPen", true};
inline constexpr BoolKey BarColorMode{"BarColor", false};
inline constexpr BoolKey BarColorModeDialog{"BarColor", true};
inline constexpr IntKey StartColor{"StartColor", 16777215};
inline constexpr IntKey EndColor{"EndColor", 16711680};
inline constexpr IntKey Direction{"direction", 0};
inline constexpr IntKey MarginBottom{"MarginBottom", 140};
inline constexpr IntKey Seats{"BDY", 5};
inline constexpr IntKey TopBtns{"top_btns", 10};
inline constexpr IntKey HeightBtns{"Height_btns", 50};
inline constexpr IntKey HeightBtnsDialog{"Height_btns", 45};
inline constexpr IntKey Icon{"ICON", 0};
inline constexpr IntKey TransparentMode{"TransparentMode", 0};
inline constexpr IntKey BtnsColor{"btnsColor", -16777201};
inline constexpr IntKey BtnsFocusColor{"btnsFocusColor", -16777201};
inline constexpr TextKey TitleFontName{"titlefontname", "宋体"};
inline constexpr IntKey TitleFontSize{"titlefontsize", 32};
inline constexpr IntKey TitleFontColor{"titlefontColor", 0};
inline constexpr TextKey SubtitleFontName{"Subtitlefontname", "宋体"};
inline constexpr IntKey SubtitleFontSize{"Subtitlefontsize", 36};
inline constexpr IntKey SubtitleFontColor{"SubtitlefontColor", 0};
inline constexpr TextKey FontNameBottomAxis{"FontName_BottomAxis", "黑体"};
inline constexpr IntKey FontSizeBottomAxis{"FontSize_BottomAxis", 18};
inline constexpr IntKey FontColorBottomAxis{"FontColor_BottomAxis", 0};
inline constexpr BoolKey Alternate{"alternate", false};
inline constexpr TextKey BackImage{"BackImage", ""};
inline constexpr IntKey YxpFontColor{"yxpFontColor", 0};
inline constexpr IntKey WxpFontColor{"wxpFontColor", 0};
inline constexpr IntKey QxpFontColor{"qxpFontColor", 0};
inline constexpr IntKey BDYFontColor{"BDYFontColor", 0};
inline constexpr IntKey AllFontColor{"AllFontColor", 0};
inline constexpr IntKey NOFontColor{"NOFontColor", 0};
// Written by the button-font picker of the dialog.
inline constexpr TextKey FontNameBtns{"FontName_btns", ""};
inline constexpr IntKey FontSizeBtns{"FontSize_btns", 9};
inline constexpr IntKey FontColorBtns{"FontColor_btns", 0};
// Written by the label-font picker (as FontName_lbls), read by applySettings
// as FontName_Lbls: one entry, keys match without regard to case.
inline constexpr TextKey FontNameLbls{"FontName_Lbls", "黑体"};
inline constexpr TextKey FontNameLblsDialog{"FontName_lbls", ""};
inline constexpr IntKey FontSizeLbls{"FontSize_Lbls", 11};
inline constexpr IntKey FontSizeLblsDialog{"FontSize_lbls", 9};
// Run state.
inline constexpr BoolKey RunEnded{"zcjs", true};
inline constexpr BoolKey SortByNameFailed{"sortbynamefailed", false};
// The strip that shows the hall the last ballot stored (显示上一张选票).
inline constexpr BoolKey ShowLastBallot{"ShowLastBallot", true};
// The table view instead of bars whose names would be too small to read.
inline constexpr BoolKey AutoTableView{"AutoTableView", true};
}  // namespace keys

// Written-side spellings used when the settings dialog is stored.
namespace writekeys {
inline constexpr const char* Title = "Title";
inline constexpr const char* SubTitle = "SubTitle";
inline constexpr const char* ShowBallotNumber = "ShowNo";
inline constexpr const char* FontNameLbls = "FontName_lbls";
inline constexpr const char* FontSizeLbls = "FontSize_lbls";
}  // namespace writekeys

// Typed access to section SYSTEM of qm.ini.
class Settings {
 public:
  explicit Settings(QString path) : store_(std::move(path)) {}

  IniStore& store() { return store_; }
  const QString& path() const { return store_.path(); }

  QString read(const TextKey& k) const;
  int read(const IntKey& k) const;
  bool read(const BoolKey& k) const;
  bool exists(const char* key) const;
  // What the file holds under the key; nullopt when it holds no number there
  // (missing, or a value of letters).
  std::optional<int> readStored(const IntKey& k) const;
  std::optional<bool> readStored(const BoolKey& k) const;

  void write(const char* key, const QString& v);
  void write(const char* key, int v);
  void write(const char* key, bool v);
  void write(const TextKey& k, const QString& v) { write(k.name, v); }
  void write(const IntKey& k, int v) { write(k.name, v); }
  void write(const BoolKey& k, bool v) { write(k.name, v); }

  // Writes made while a Batch lives reach the file once, at commit(); a
  // Batch destroyed without commit() drops them.
  class Batch {
   public:
    explicit Batch(Settings& s) : store_(s.store_) { store_.beginBatch(); }
    ~Batch() {
      if (!done_) store_.abandonBatch();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    void commit() {
      done_ = true;
      store_.commitBatch();
    }

   private:
    IniStore& store_;
    bool done_ = false;
  };

  // Per-bar colours BarColor0, BarColor1, ...
  bool hasBarColor(int i) const;
  int barColor(int i, int def) const;
  void setBarColor(int i, int colour);

 private:
  IniStore store_;
};

}  // namespace qm
