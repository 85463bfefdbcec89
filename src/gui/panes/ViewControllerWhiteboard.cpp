/*
 * Draws strokes on a transparent overlay above a label that shows the saved picture. A press
 * starts a path, moves extend it, and the release grabs label and overlay together, writes them as
 * one PNG and loads that file back into the label. Saves go through capture, which reports success
 * without writing while destroyed_ is set and leaves the reason for a failure in lastError_. The
 * pen is static state, so a new pane starts with the colour and width last used.
 */
#include "panes/ViewControllerWhiteboard.h"

#include "common/ColorWell.h"
#include "common/GuiServices.h"
#include "common/ShareMenuPresenter.h"
#include "common/ShowOnce.h"
#include "model/UIUtil.h"
#include "panes/PaneFiles.h"
#include "panes/WhiteboardShare.h"
#include "services/Diagnostics.h"
#include "services/NotificationCenter.h"
#include "ui_ViewControllerWhiteboard.h"

#include <QBuffer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <cstdlib>

namespace quenzo {

namespace {

QColor penColor() {
    const TaskColor& c = ViewControllerWhiteboard::GlobalVariable::colorWell;
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

} // namespace

// ---- The overlay ----

ViewControllerWhiteboard::Line::Line(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("line"));
    setAccessibleName(QStringLiteral("Drawing area"));
}

void ViewControllerWhiteboard::Line::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(penColor(), GlobalVariable::lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(myPath, pen);
}

void ViewControllerWhiteboard::Line::mousePressEvent(QMouseEvent* event) {
    // The new path replaces the previous stroke on the overlay. Nothing is lost, since strokeEnded
    // has put that stroke into the label, from the file or from a grab.
    myPath = QPainterPath(event->position());
    if (parentVC) {
        parentVC->strokeStarted();
    }
}

void ViewControllerWhiteboard::Line::mouseMoveEvent(QMouseEvent* event) {
    // Dragging with another button alone adds nothing to the path.
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    myPath.lineTo(event->position());
    update();
}

void ViewControllerWhiteboard::Line::mouseReleaseEvent(QMouseEvent*) {
    if (parentVC) {
        parentVC->strokeEnded();
    }
}

// ---- The pane ----

ViewControllerWhiteboard::ViewControllerWhiteboard(QWidget* parent)
    : SavingPane(parent, QStringLiteral("whiteboard"), QStringLiteral("your drawing"))
    , ui(std::make_unique<Ui::ViewControllerWhiteboard>())
    , file_(whiteboardFilePath, QStringLiteral("whiteboard picture")) {
    ui->setupUi(this);
    lineButton = ui->lineButton;
    color = ui->color;
    whiteboard = ui->whiteboard;
    shareButton = ui->shareButton;

    // The board is white in every appearance.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    color->setColor(GlobalVariable::colorWell);
    showLineLook();
    // resizeEvent uses line_ without a null check, so the overlay has to exist before the pane can
    // be shown.
    newLine();

    connect(ui->revertButton, &QPushButton::clicked, this,
            &ViewControllerWhiteboard::revertToImage);
    connect(ui->deleteButton, &QPushButton::clicked, this, &ViewControllerWhiteboard::deleteImage);
    connect(ui->eraserButton, &QPushButton::clicked, this, &ViewControllerWhiteboard::eraser);
    connect(color, &ColorWell::colorPicked, this, &ViewControllerWhiteboard::selectColor);
    connect(lineButton, &QPushButton::clicked, this, &ViewControllerWhiteboard::drawLine);
    connect(shareButton, &QPushButton::clicked, this, &ViewControllerWhiteboard::shareImage);
    NotificationCenter::defaultCenter().addObserver(Notification::destroyedWhiteboard, this,
                                                    [this] { whiteboardDestroyed(); });
}

ViewControllerWhiteboard::~ViewControllerWhiteboard() {
    // Saving grabs the child widgets, so it has to happen before QWidget's destructor deletes
    // them.
    saveIfStillShown();
}

ViewControllerWhiteboard* ViewControllerWhiteboard::showPane(QWidget* parent) {
    return showOnce(openPane, parent);
}

QRect ViewControllerWhiteboard::boardRect() const {
    // A pane of 800 by 600 has a board of 800 by 540. One only 50 high has a board of height 0,
    // which the callers that grab or scale test for with isEmpty().
    return QRect(0, 0, width(), std::max(0, height() - controlStripHeight));
}

void ViewControllerWhiteboard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect board = boardRect();
    whiteboard->setGeometry(board);
    line_->setGeometry(board);
    // The strip takes what the board leaves: 60 normally, or the whole height of a pane lower than
    // that.
    ui->controlStrip->setGeometry(0, board.height(), width(), height() - board.height());
}

void ViewControllerWhiteboard::newLine() {
    // The old pointer is overwritten, not deleted, so a caller replacing an overlay deletes it
    // first, as eraseDrawing does.
    line_ = new Line(this);
    line_->parentVC = this;
    line_->setGeometry(boardRect());
    line_->setCursor(GlobalVariable::lineDraw ? Qt::CrossCursor : Qt::ArrowCursor);
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    line_->show();
    line_->raise();
}

void ViewControllerWhiteboard::eraseDrawing() {
    // Only the overlay goes, whatever else the pane holds.
    delete line_;
    newLine();
}

// Clears only what is on screen. The file keeps its picture until the next save, which is why
// revertToImage can bring it back.
void ViewControllerWhiteboard::eraseAllContent() {
    whiteboard->setPixmap(QPixmap());
    eraseDrawing();
}

ViewControllerWhiteboard::Picture ViewControllerWhiteboard::readPicture() {
    const PaneFile::ReadResult read = file_.read();
    if (read.state != PaneFile::ReadState::Read) {
        return {};
    }
    QImage image;
    if (!image.loadFromData(read.bytes)) {
        // Reading the bytes succeeded, so only this decoding step can tell file_ that they are not
        // a picture.
        file_.unreadable(read.path, QStringLiteral("it is not a picture"));
        return {};
    }
    return {image, read.bytes};
}

void ViewControllerWhiteboard::loadImage() {
    const QImage image = readPicture().image;
    if (image.isNull()) {
        whiteboard->setPixmap(QPixmap());
        return;
    }
    // Saved at the pixel size shown: one picture pixel to one screen pixel, never resampled.
    // A board saved on a screen of another scale is fitted to the board once, so that the next
    // save neither cuts off nor shrinks what was drawn.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = boardRect().size() * ratio;
    // One pixel of difference is allowed for rounding at fractional scales: a board 801 wide at
    // ratio 1.25 is 1001.25 pixels, rounded to 1001, and pictures 1000 to 1002 wide still match. A
    // picture of 800 by 540 on the same board at ratio 2 misses 1600 by 1080 and is scaled up to
    // it.
    const bool sameScale = std::abs(image.width() - pixels.width()) <= 1 &&
                           std::abs(image.height() - pixels.height()) <= 1;
    // The || binds tighter than the ?:, so an empty board also takes the picture unscaled instead
    // of scaling it to nothing.
    QPixmap pixmap =
        QPixmap::fromImage(sameScale || pixels.isEmpty() ? image
                                                         : image.scaled(pixels, Qt::KeepAspectRatio,
                                                                        Qt::SmoothTransformation));
    // Makes 1600 pixels at ratio 2 take up 800 units of the label; without it the picture would
    // show at twice its size.
    pixmap.setDevicePixelRatio(ratio);
    whiteboard->setPixmap(pixmap);
}

bool ViewControllerWhiteboard::capture() {
    // Counts as success, so that closing a pane whose file was destroyed asks no question and does
    // not create the file again.
    if (destroyed_) {
        return true;
    }
    const QRect board = boardRect();
    if (board.isEmpty()) {
        lastError_ = QStringLiteral("the window has no room for the board");
        diag(QStringLiteral("Whiteboard Capture: no board"));
        return false;
    }
    // Grabbing the pane renders its children too, so the label's picture and the overlay's stroke
    // come out as one image, without the control strip.
    return savePNG(grab(board).toImage());
}

bool ViewControllerWhiteboard::savePNG(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    // The tests run left to right, so the buffer is open before the image is written to it.
    // Encoding in memory first means that a failure here leaves the file untouched.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        lastError_ = QStringLiteral("the board could not be made into a PNG picture");
        diag(QStringLiteral("Whiteboard Capture: no picture"));
        return false;
    }
    QString error;
    if (!file_.save(png, &error)) {
        lastError_ = error;
        diag(QStringLiteral("caught: ") + error);
        return false;
    }
    return true;
}

void ViewControllerWhiteboard::strokeStarted() {
    destroyed_ = false;
}

void ViewControllerWhiteboard::strokeEnded() {
    if (capture()) {
        loadImage();
        return;
    }
    // Not saved: the board keeps the stroke as shown, so that the next press does not take it
    // away, and the next save that works holds it.
    if (const QRect board = boardRect(); !board.isEmpty()) {
        whiteboard->setPixmap(grab(board));
    }
}

void ViewControllerWhiteboard::revertToImage() {
    // loadImage replaces only the label's picture; the stroke still on the overlay has to be
    // removed here.
    eraseAllContent();
    loadImage();
}

void ViewControllerWhiteboard::deleteImage() {
    if (uiUtil().dialogYesNo(QStringLiteral("Are you sure you want to erase the Whiteboard ?"),
                             QString())) {
        // The file is not written here. The blank board reaches it with the next save, at the
        // latest when the pane goes, and until then reverting restores the picture.
        eraseAllContent();
    }
}

void ViewControllerWhiteboard::eraser() {
    // Rubbing out is drawing in the board's white, at 10 instead of the usual 5. It lasts until a
    // colour is picked, when selectColor sets the width back.
    color->setColor(TaskColor::white());
    GlobalVariable::colorWell = color->color();
    GlobalVariable::lineWidth = 10.0;
}

void ViewControllerWhiteboard::selectColor() {
    GlobalVariable::colorWell = color->color();
    GlobalVariable::lineWidth = 5.0;
}

void ViewControllerWhiteboard::drawLine() {
    GlobalVariable::lineDraw = !GlobalVariable::lineDraw;
    line_->setCursor(GlobalVariable::lineDraw ? Qt::CrossCursor : Qt::ArrowCursor);
    diag(QStringLiteral("Line Draw: ") +
         (GlobalVariable::lineDraw ? QStringLiteral("true") : QStringLiteral("false")));
    showLineLook();
}

// Called from the constructor as well as after a toggle, because lineDraw outlives the pane and
// may already be on when a new one is made.
void ViewControllerWhiteboard::showLineLook() {
    const bool straight = GlobalVariable::lineDraw;
    const QString image =
        straight ? QStringLiteral("AppLineIcon") : QStringLiteral("AppLineCurveIcon");
    const QString tip = straight ? QStringLiteral("STRAIGHT LINE") : QStringLiteral("DRAW");
    lineButton->setIcon(QIcon(QStringLiteral(":/images/%1.png").arg(image)));
    lineButton->setProperty("imageName", image);
    lineButton->setToolTip(tip);
    lineButton->setAccessibleName(tip);
}

void ViewControllerWhiteboard::shareImage() {
    // Sharing the board is drawing with it again: it is saved, even after it was destroyed.
    destroyed_ = false;
    // sender() is null when the slot is called directly and not by a signal; the share button then
    // gives the position.
    auto* anchor = qobject_cast<QWidget*>(sender());
    if (!anchor) {
        anchor = shareButton;
    }
    // Taken now: the menu opens once this window has gone.
    const QPoint at = anchor->mapToGlobal(QPoint(0, 0));
    Picture picture;
    // After a good save the file is read back, which supplies the PNG bytes along with the image.
    // In the other branch only the image is set and the bytes stay empty.
    if (capture()) {
        picture = readPicture();
    } else if (const QRect board = boardRect(); !board.isEmpty()) {
        // Not saved: the board as shown, not an older picture.
        picture.image = grab(board).toImage();
    }
    shareMenuPresenter().sharePicture(
        {whiteboardShareTitle(), picture.image, picture.png, file_.path(), whiteboardShareFooter()},
        at);
    // This goes through closeEvent, so the board is saved once more, and a save that fails again
    // brings up the question.
    close();
}

void ViewControllerWhiteboard::paneShown() {
    // Read again at each show that the program makes, so the label follows the file and not what
    // an earlier showing left behind.
    loadImage();
    // The board keeps the size it was drawn at.
    setFixedSize(size());
}

bool ViewControllerWhiteboard::saveContents(QString* error) {
    // Each path on which capture returns false sets lastError_ first, so the text passed on
    // belongs to this failure.
    if (capture()) {
        return true;
    }
    *error = lastError_;
    return false;
}

void ViewControllerWhiteboard::whiteboardDestroyed() {
    eraseAllContent();
    // Keeps the blank board from being written when the pane goes; the next press or share clears
    // the flag.
    destroyed_ = true;
}

} // namespace quenzo
