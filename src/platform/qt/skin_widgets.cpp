/*
 * Paints and drives the main window's custom widgets. SkinWindow becomes frameless once ApplySkin
 * has run: it paints its own title band, places two CaptionButtons in it, and moves when that band
 * is dragged. It also closes on Esc and reports each accepted close to its handler. DropDownList
 * paints its closed field in two passes so that it looks like a white edit box. PictureBox
 * stretches its picture and signals left-button presses. PartedStatusBar lays its parts side by
 * side from their widths and repaints a changed part at once.
 */
#include "platform/qt/skin_widgets.h"

#include <algorithm>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWindow>
#include <qdrawutil.h>

namespace vw {

namespace {

// Caption buttons are square, and the same 30 appears in CaptionButton::sizeHint.
constexpr int kCaptionButtonSize = 30;
constexpr int kCaptionMargin = 6;
// The logo is scaled to this square, whatever its own aspect.
constexpr int kLogoSize = 26;
const QColor kTitleBand(43, 58, 76);
const QColor kTitleText(240, 244, 248);

}  // namespace

// Pictures are taken in the order normal, hover, pressed, and each is turned into a pixmap once.
CaptionButton::CaptionButton(const QImage (&states)[3], QWidget* parent)
    : QAbstractButton(parent),
      normal_(QPixmap::fromImage(states[0])),
      hover_(QPixmap::fromImage(states[1])),
      pressed_(QPixmap::fromImage(states[2])) {
    // Never takes the focus, so a click on the button leaves keyboard focus on the control that
    // had it.
    setFocusPolicy(Qt::NoFocus);
    // Hover tracking lets the enter and leave repaints switch between the normal and hover
    // pictures.
    setAttribute(Qt::WA_Hover);
    resize(kCaptionButtonSize, kCaptionButtonSize);
}

void CaptionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Pressed takes priority over hover, which in turn takes priority over normal.
    const QPixmap& picture = isDown() ? pressed_ : underMouse() ? hover_ : normal_;
    painter.drawPixmap(rect(), picture);
}

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
    QPalette colours = palette();
    for (const auto role : {QPalette::Base, QPalette::Window}) colours.setColor(role, Qt::white);
    for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        colours.setColor(role, Qt::black);
    setPalette(colours);
}

void DropDownList::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Drawn as a field one can type into, the style gives it the white base;
    // the label is then drawn as for a list, which no line edit does.
    option.editable = true;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.editable = false;
    option.state &= ~QStyle::State_HasFocus;
    painter.setPen(Qt::black);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

SkinWindow::SkinWindow() : QWidget(nullptr, Qt::Window) {}

void SkinWindow::ApplySkin(const SkinPictures& pictures) {
    skinned_ = true;
    // Must run before the window is shown, because setWindowFlags hides a widget that is already
    // visible.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    logo_ = QPixmap::fromImage(
        pictures.logo.scaled(kLogoSize, kLogoSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));

    auto* close = new CaptionButton(pictures.close, this);
    close->setObjectName("skinCloseButton");
    close->setAccessibleName(QStringLiteral("控制按钮"));
    // Placed from the width at the time of the call, so the window needs its final size first. The
    // buttons never move afterwards. Example: a width of 600 gives x = 600 - 6 - 30 = 564 and y =
    // (42 - 30) / 2 = 6.
    close->move(width() - kCaptionMargin - kCaptionButtonSize,
                (kTitleBandHeight - kCaptionButtonSize) / 2);
    // QWidget::close goes through closeEvent, so the closed handler runs as it does for any other
    // close.
    connect(close, &QAbstractButton::clicked, this, &QWidget::close);

    auto* minimise = new CaptionButton(pictures.minimise, this);
    minimise->setObjectName("skinMinimiseButton");
    minimise->setAccessibleName(QStringLiteral("控制按钮"));
    // Sits directly to the left of the close button, at x 534 in the example above.
    minimise->move(close->x() - kCaptionButtonSize, close->y());
    connect(minimise, &QAbstractButton::clicked, this, &QWidget::showMinimized);
}

void SkinWindow::paintEvent(QPaintEvent*) {
    // Unskinned, the system draws the frame, and the background comes from the palette fill.
    if (!skinned_) return;
    QPainter painter(this);
    const QRect band(0, 0, width(), kTitleBandHeight);
    painter.fillRect(band, kTitleBand);
    // Example: the logo is drawn at x 8 and the text starts at 8 + 26 + 8 = 42; with no logo the
    // text starts at 8.
    int textLeft = kCaptionMargin + 2;
    if (!logo_.isNull()) {
        painter.drawPixmap(textLeft, (kTitleBandHeight - kLogoSize) / 2, logo_);
        textLeft += kLogoSize + 8;
    }
    // Leaves room for both caption buttons: 600 - 6 - 60 - 8 = 526 for a window 600 wide.
    const int textRight = width() - kCaptionMargin - 2 * kCaptionButtonSize - 8;
    // On a very narrow window the clamp to 0 gives an empty area rather than a negative width.
    const QRect textArea(textLeft, 0, std::max(0, textRight - textLeft), kTitleBandHeight);
    painter.setClipRect(textArea);
    painter.setPen(kTitleText);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, windowTitle());
}

void SkinWindow::closeEvent(QCloseEvent* event) {
    // Every close is accepted, so the handler runs each time the window closes.
    event->accept();
    if (closed_) closed_();
}

void SkinWindow::keyPressEvent(QKeyEvent* event) {
    // Reaches here from every control, none of which keeps Esc; an open
    // drop-down list is a window of its own and closes itself instead.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SkinWindow::mousePressEvent(QMouseEvent* event) {
    // Only left-button presses in the band of a skinned window start a move; all other presses
    // take the default path.
    if (!skinned_ || event->button() != Qt::LeftButton ||
        event->position().y() >= kTitleBandHeight) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The window manager moves the window where it can; elsewhere (no
    // manager, offscreen) we follow the pointer ourselves.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragging_ = true;
    // The pointer's offset from the window's corner is kept, so the window does not jump to the
    // pointer.
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void SkinWindow::mouseMoveEvent(QMouseEvent* event) {
    // Moves only while the left button is still held, so a lost release never leaves the window
    // following the pointer.
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - dragOffset_);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void SkinWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PictureBox::SetPicture(const QImage& image) {
    picture_ = QPixmap::fromImage(image);
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Smooth scaling is used because the picture is always stretched to the box's size.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!picture_.isNull()) painter.drawPixmap(rect(), picture_);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit leftButtonPressed(event->position().toPoint(), event->modifiers());
    }
    // Every press is accepted, whatever its button, so no press reaches the window behind the box.
    event->accept();
}

void PartedStatusBar::AddPart(int width, const QString& text) {
    parts_.push_back({width, text});
    update();
}

void PartedStatusBar::SetPartText(int part, const QString& text) {
    // An unknown part index is ignored.
    if (part < 0 || part >= PartCount()) return;
    QString& shown = parts_[static_cast<std::size_t>(part)].text;
    // The collection sets the same text for every piece; a repaint each time
    // would cost more than the piece itself.
    if (shown == text) return;
    shown = text;
    // Painted now: the window thread may next wait in the speech library for
    // seconds without running events, and the text must show meanwhile.
    repaint(PartRect(part));
}

QString PartedStatusBar::PartText(int part) const {
    if (part < 0 || part >= PartCount()) return {};
    return parts_[static_cast<std::size_t>(part)].text;
}

QRect PartedStatusBar::PartRect(int part) const {
    int left = 0;
    // A part's left edge is the sum of the widths before it. Example: with widths 200 and 150,
    // part 1 starts at 200.
    for (int i = 0; i < part && i < PartCount(); ++i) left += parts_[static_cast<std::size_t>(i)].width;
    // An unknown part, or one that starts at or beyond the bar's right end, gives an empty
    // rectangle.
    if (part < 0 || part >= PartCount() || left >= width()) return {};
    // Example: on a bar 300 wide, a part starting at 200 and 150 wide is cut to 100.
    const int right = std::min(left + parts_[static_cast<std::size_t>(part)].width, width());
    return QRect(left, 0, right - left, height());
}

void PartedStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < PartCount(); ++i) {
        const QRect area = PartRect(i);
        // Parts that fall wholly outside the bar are not drawn.
        if (area.isEmpty()) continue;
        // The panel is inset 1 pixel at the top and bottom and 2 on the right, which leaves a gap
        // between neighbouring parts.
        const QRect panel = area.adjusted(0, 1, -2, -1);
        qDrawShadePanel(&painter, panel, palette(), true, 1);
        const QRect textArea = panel.adjusted(3, 1, -2, -1);
        // Saved and restored so that one part's clip does not cut the next part's text.
        painter.save();
        painter.setClipRect(textArea);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         parts_[static_cast<std::size_t>(i)].text);
        painter.restore();
    }
}

}  // namespace vw
