#pragma once

#include <QAbstractButton>
#include <QColor>

namespace qm {

// A flat button: caption with a 16×16 glyph left of or above it, a font, and
// three transparency modes (always see-through; see-through unless the
// pointer is over it; always filled). A mark button shows a mark as its
// glyph (the marks themselves are the counting session's); a caption-only
// button (the confirm button) draws no glyph.
class MarkButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Layout { GlyphLeft, GlyphTop };
  enum TransparentMode { tmAlways = 0, tmNotFocused = 1, tmNone = 2 };

  explicit MarkButton(QWidget* parent = nullptr);

  void setCaptionOnly(bool on) { captionOnly_ = on; }

  void setGlyph(int markIndex);  // 0 none, 1 green ring, 2 red cross
  int glyph() const { return glyph_; }
  void setLayout(Layout l);
  Layout layout() const { return layout_; }
  void setTransparentMode(int mode);
  int transparentMode() const { return mode_; }
  void setColor(const QColor& c);
  QColor color() const { return color_; }
  void setFocusColor(const QColor& c);
  QColor focusColor() const { return focusColor_; }
  void setFontColor(const QColor& c);
  QColor fontColor() const { return fontColor_; }

  QSize sizeHint() const override;
  // The glyph pictures, drawn at any device pixel ratio.
  static QPixmap glyphPixmap(int markIndex, qreal dpr);

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  int glyph_ = 0;
  Layout layout_ = Layout::GlyphTop;
  int mode_ = tmAlways;
  QColor color_ = QColor(0xF0, 0xF0, 0xF0);
  QColor focusColor_ = QColor(0xF0, 0xF0, 0xF0);
  QColor fontColor_ = Qt::black;
  bool hovered_ = false;
  bool captionOnly_ = false;
};

}  // namespace qm

namespace qm {

// Automatic mark-button shape from the button width (bar width + 4): three
// "less than" thresholds applied one over the other.
struct MarkButtonShape {
  int height = 25;
  int top = 5;
  bool glyphTop = true;
  bool operator==(const MarkButtonShape&) const = default;
};
MarkButtonShape AutoMarkButtonShape(int width);

}  // namespace qm
