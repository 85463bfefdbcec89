// The whiteboard pane on the offscreen platform: what a drag leaves in the picture on disk, the
// pen, delete and revert, an unreadable picture, and the destroyed whiteboard.

#include "PaneTestSupport.h"
#include "ScriptedDialogPresenter.h"

#include "common/ColorWell.h"
#include "panes/ViewControllerWhiteboard.h"
#include "services/NotificationCenter.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace quenzo;
using namespace quenzo::test;

namespace {

using Pen = ViewControllerWhiteboard::GlobalVariable;

class WhiteboardPane : public testing::Test {
protected:
    void SetUp() override {
        NotificationCenter::defaultCenter().removeAllObservers();
        path = inDocuments(QStringLiteral("quvixlistwhiteboard.png"));
    }
    void TearDown() override {
        // Destroyed before the observers are cleared, so the pane goes while the notification
        // center is still as it left it.
        pane.reset();
        NotificationCenter::defaultCenter().removeAllObservers();
    }

    ViewControllerWhiteboard& open() {
        pane = std::make_unique<ViewControllerWhiteboard>();
        pane->show();
        // Waits until the window is really on screen, so the board has its final size before a
        // test draws or measures.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        return *pane;
    }

    // On the board's overlay.
    void drag(const QList<QPoint>& points) { test::drag(pane->line(), points); }

    // Gives a null image when the file is missing or does not decode, so one isNull() check covers
    // both.
    QImage saved() const { return QImage::fromData(readBytes(path)); }

    // Finds the control by object name; the colour well is reached this way too. A failed ASSERT
    // leaves only click(), so the calling test goes on.
    void click(const char* button) {
        auto* b = pane->findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    ScriptedDialogPresenter dialogs;
    QString path;
    std::unique_ptr<ViewControllerWhiteboard> pane;
};

TEST_F(WhiteboardPane, ADragIsSavedInThePensColourAndWidthWhereItWasDrawn) {
    open();
    EXPECT_FALSE(QFile::exists(path));
    const QRect board = pane->boardRect();
    // The bottom 60 pixels of the pane are the control strip and do not belong to the board.
    EXPECT_EQ(board, QRect(0, 0, pane->width(), pane->height() - 60));

    // Across the board and down into the control strip.
    drag({{40, 100}, {140, 100}, {240, 100}, {240, board.height() + 40}});
    const QImage picture = saved();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), board.size()) << "the board as shown, without the strip";

    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    // The mask drops the alpha byte, so only the colour is compared. A 5 wide pen centred on y =
    // 100 reaches about 2 pixels to either side: rows 99 and 101 are black, rows 95 and 105 stay
    // white.
    EXPECT_EQ(picture.pixel(100, 100) & 0xFFFFFF, black & 0xFFFFFF);
    EXPECT_EQ(picture.pixel(100, 101) & 0xFFFFFF, black & 0xFFFFFF) << "5 wide";
    EXPECT_EQ(picture.pixel(100, 99) & 0xFFFFFF, black & 0xFFFFFF);
    EXPECT_EQ(picture.pixel(100, 105), white);
    EXPECT_EQ(picture.pixel(100, 95), white);
    EXPECT_EQ(picture.pixel(20, 100), white) << "nothing before the press";
    // The last stretch runs down x = 240 to 40 pixels below the board, so the board's bottom row
    // must still be painted.
    EXPECT_EQ(picture.pixel(240, board.height() - 1) & 0xFFFFFF, black & 0xFFFFFF)
        << "drawn up to the board's edge";
    EXPECT_EQ(picture.pixel(400, 300), white);

    // The file is shown again and keeps what was drawn across a new pane.
    EXPECT_FALSE(pane->whiteboard->pixmap().isNull());
    pane->close();
    open();
    EXPECT_EQ(pane->whiteboard->pixmap().toImage().pixel(100, 100) & 0xFFFFFF, black & 0xFFFFFF);
}

// On a scaled screen the picture has the screen's pixels, so that strokes already in it come
// back unchanged at every save instead of being resampled (blurred) each time.
TEST_F(WhiteboardPane, SavedStrokesKeepTheirPixelsAtEverySave) {
    open();
    // The ratio is 1 on an unscaled screen and 2 in the child process started by the next test, so
    // the same checks serve both.
    const qreal ratio = pane->devicePixelRatioF();
    drag({{40, 60}, {200, 90}});
    const QImage first = saved();
    EXPECT_EQ(first.size(), pane->boardRect().size() * ratio);
    // Each of these drags saves the whole board again. They start at x = 300, well clear of the
    // compared area, which ends at x = 210, so any difference there comes from saving and not from
    // drawing.
    for (int y : {200, 250, 300}) {
        drag({{300, y}, {450, y}});
    }
    const QImage later = saved();
    // The first stroke spans (40, 60) to (200, 90); this leaves 10 units around it, converted to
    // picture pixels, so blurred edges would be caught too.
    const QRect around = QRect(QPoint(30, 50) * ratio, QPoint(210, 100) * ratio);
    // Both copies are brought to one format, so the comparison is about pixels and not about how
    // each image stores them.
    EXPECT_EQ(later.copy(around).convertToFormat(QImage::Format_RGB32),
              first.copy(around).convertToFormat(QImage::Format_RGB32));
}

TEST(WhiteboardOnAScaledScreen, SavedStrokesKeepTheirPixelsAtEverySave) {
    // With a scale factor already in the environment the fixture's test above runs scaled anyway,
    // so no child is started.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        GTEST_SKIP() << "runs the scaled case itself";
    }
    QProcess scaled;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt reads the scale factor when the application object is created, so it cannot be changed in
    // this process; the test binary runs itself again with the factor set.
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    scaled.setProcessEnvironment(environment);
    scaled.setProcessChannelMode(QProcess::ForwardedChannels);
    scaled.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=WhiteboardPane.SavedStrokesKeepTheirPixels*")});
    ASSERT_TRUE(scaled.waitForFinished(60000));
    EXPECT_EQ(scaled.exitStatus(), QProcess::NormalExit);
    // gtest exits with 0 when the selected tests pass, but by default also when the filter selects
    // none. If the test above is renamed, the filter has to follow, or this check passes without
    // testing anything.
    EXPECT_EQ(scaled.exitCode(), 0);
}

// A board saved on a screen of another scale has other pixels: it is fitted to the board, so
// that the next save neither cuts off nor shrinks what was drawn.
TEST_F(WhiteboardPane, APictureSavedAtAnotherScaleFillsTheBoard) {
    for (const double scale : {2.0, 0.5}) {
        SCOPED_TRACE(scale);
        // Built but not shown, to learn the board's size before the picture is written. The
        // picture is read when the pane is shown, so saving it in between is early enough.
        pane = std::make_unique<ViewControllerWhiteboard>();
        const qreal ratio = pane->devicePixelRatioF();
        const QSize board = pane->boardRect().size() * ratio;
        // With a ratio of 1, scale 2.0 gives a picture twice the board's width and height, and 0.5
        // one of half of each.
        QImage picture(board * scale, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // A mark near the far corner of the board, at that scale.
        QPainter(&picture).fillRect(
            QRectF(QPointF(550, 380) * ratio * scale, QSizeF(20, 20) * ratio * scale), Qt::black);
        ASSERT_TRUE(picture.save(path, "PNG"));
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        // Nothing is drawn in between, so the picture saved here is the loaded one after fitting.
        pane->close();
        const QImage kept = saved();
        EXPECT_EQ(kept.size(), board);
        // At ratio 1 and scale 2.0 the mark is painted at (1100, 760), 40 pixels square. Fitted to
        // the board it covers 550 to 570 across and 380 to 400 down, so (560, 390) is its centre
        // and (540, 370) lies 10 pixels outside. A picture cut off instead of fitted would lose
        // the mark.
        EXPECT_EQ(kept.pixel((QPointF(560, 390) * ratio).toPoint()), qRgb(0, 0, 0));
        EXPECT_EQ(kept.pixel((QPointF(540, 370) * ratio).toPoint()), qRgb(255, 255, 255));
    }
}

TEST_F(WhiteboardPane, PenActionsAsATable) {
    open();
    // Stands in for the colour dialog, so a click on the well picks opaque red without waiting for
    // a user.
    pane->color->setDialogProvider(
        [](const TaskColor&) { return TaskColor::rgba(1.0, 0.0, 0.0, 1.0); });
    // The steps form one sequence, each starting from the pen the step before left, and the first
    // expects the line mode to be off. The eraser sets white and 10, picking a colour sets that
    // colour and 5, and the line button flips the mode while leaving colour and width alone.
    const struct Step {
        const char* control;
        TaskColor colour;
        double width;
        bool lineDraw;
        const char* image;
        const char* tip;
        Qt::CursorShape cursor;
    } steps[] = {
        {"eraserButton", TaskColor::white(), 10.0, false, nullptr, nullptr, Qt::ArrowCursor},
        {"lineButton", TaskColor::white(), 10.0, true, "AppLineIcon", "STRAIGHT LINE",
         Qt::CrossCursor},
        {"color", TaskColor::rgba(1.0, 0.0, 0.0, 1.0), 5.0, true, "AppLineIcon", "STRAIGHT LINE",
         Qt::CrossCursor},
        {"lineButton", TaskColor::rgba(1.0, 0.0, 0.0, 1.0), 5.0, false, "AppLineCurveIcon", "DRAW",
         Qt::ArrowCursor},
        {"eraserButton", TaskColor::white(), 10.0, false, "AppLineCurveIcon", "DRAW",
         Qt::ArrowCursor},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.control);
        click(step.control);
        EXPECT_EQ(Pen::colorWell, step.colour);
        EXPECT_EQ(Pen::lineWidth, step.width);
        EXPECT_EQ(Pen::lineDraw, step.lineDraw);
        EXPECT_EQ(pane->color->color(), step.colour);
        // A null image marks the step taken before the first click on the line button, where the
        // button's look is not checked.
        if (step.image) {
            EXPECT_EQ(pane->lineButton->property("imageName").toString(), step.image);
            EXPECT_EQ(pane->lineButton->toolTip(), step.tip);
            EXPECT_EQ(pane->lineButton->accessibleName(), step.tip);
            EXPECT_FALSE(pane->lineButton->icon().isNull());
        }
        EXPECT_EQ(pane->line()->cursor().shape(), step.cursor);
    }

    // The eraser paints white 10 wide over what is drawn; the straight-line flag changes
    // nothing in how a stroke follows the pointer.
    click("color");
    // A red stroke 5 wide along y = 200, saved before the pen changes.
    drag({{40, 200}, {300, 200}});
    click("eraserButton");
    // The eraser crosses the red stroke at x = 150. At 10 wide it clears about 145 to 155, so x =
    // 146 is white; a 5 wide eraser would have left it red. At x = 140 the red remains.
    drag({{150, 150}, {150, 250}});
    const QImage picture = saved();
    EXPECT_EQ(picture.pixel(100, 200), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(150, 200), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(146, 200), qRgb(255, 255, 255)) << "10 wide";
    EXPECT_EQ(picture.pixel(140, 200), qRgb(255, 0, 0)) << "old strokes keep their colour";
}

TEST_F(WhiteboardPane, DeleteClearsTheBoardButNotTheFileAndRevertBringsItBack) {
    open();
    drag({{50, 50}, {200, 50}});
    // The exact bytes are kept, so a rewrite of the file by the delete would be noticed even if
    // the picture looked the same.
    const QByteArray drawn = readBytes(path);

    dialogs.press("No");
    click("deleteButton");
    EXPECT_FALSE(pane->whiteboard->pixmap().isNull()) << "No changes nothing";

    // Delete clears the board in memory only. The file is what makes revert possible, so it must
    // stay untouched until the next save.
    dialogs.press("Yes");
    click("deleteButton");
    ASSERT_EQ(dialogs.requests.size(), 2);
    EXPECT_EQ(dialogs.requests[1].question, "Are you sure you want to erase the Whiteboard ?");
    EXPECT_EQ(dialogs.requests[1].text, "");
    EXPECT_TRUE(pane->whiteboard->pixmap().isNull());
    EXPECT_TRUE(pane->line()->myPath.isEmpty()) << "a fresh overlay";
    EXPECT_EQ(readBytes(path), drawn) << "the file keeps the last saved board";

    click("revertButton");
    EXPECT_FALSE(pane->whiteboard->pixmap().isNull());
    // Closing saves the board as it stands, so this also proves that revert restored the picture
    // itself and not only the view.
    pane->close();
    EXPECT_EQ(saved().pixel(100, 50), qRgb(0, 0, 0)) << "the reverted board is what is saved";

    // Deleted and closed: the cleared board replaces the file.
    open();
    dialogs.press("Yes");
    click("deleteButton");
    // The deletion was neither reverted nor drawn over, so the save on closing makes it final. The
    // result is an opaque white picture, not a missing file.
    pane->close();
    EXPECT_EQ(saved().pixel(100, 50), qRgb(255, 255, 255));
}

TEST_F(WhiteboardPane, TheOverlayFollowsTheBoardAndErasingReplacesOnlyIt) {
    pane = std::make_unique<ViewControllerWhiteboard>();
    pane->resize(500, 400);
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    // The overlay spans the board: 400 less the 60 of the strip leaves 340.
    EXPECT_EQ(pane->line()->geometry(), QRect(0, 0, 500, 340));
    // Equal minimum and maximum sizes fix the window, so the board keeps the size its picture was
    // made for.
    EXPECT_EQ(pane->minimumSize(), QSize(500, 400)) << "not resizable once shown";
    EXPECT_EQ(pane->maximumSize(), QSize(500, 400));

    // It makes the overlay no longer the pane's last child, so erasing must pick the overlay
    // itself and not go by position.
    auto* extra = new QLabel(pane.get()); // a child added after the overlay
    pane->eraseDrawing();
    EXPECT_EQ(extra->parent(), pane.get());
    // No events are processed in between, so the old overlay must have left the pane by the time
    // eraseDrawing() returns. Two overlays would let strokes go to the wrong one.
    EXPECT_EQ(pane->findChildren<QWidget*>(QStringLiteral("line")),
              QList<QWidget*>({pane->line()}));
    EXPECT_EQ(pane->line()->geometry(), QRect(0, 0, 500, 340));
    EXPECT_TRUE(pane->line()->isVisible());
}

TEST_F(WhiteboardPane, AnUnreadablePictureIsKeptBesideBeforeTheFirstSave) {
    // Starts like a PNG file but carries no image, so decoding fails even though the file itself
    // can be read.
    const QByteArray notAPicture = "\x89PNG but nothing more";
    writeBytes(path, notAPicture);
    dialogs.press("OK");
    open();
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_TRUE(dialogs.requests[0].text.contains(path + ".unreadable-"));
    EXPECT_TRUE(pane->whiteboard->pixmap().isNull());
    EXPECT_EQ(readBytes(path), notAPicture);

    // The first stroke triggers the first save, which has to set the old bytes aside before it
    // writes the new picture.
    drag({{10, 10}, {60, 60}});
    const QStringList kept = keptCopies("quvixlistwhiteboard.png");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readBytes(inDocuments(kept[0])), notAPicture);
    EXPECT_FALSE(saved().isNull());
    EXPECT_EQ(dialogs.requests.size(), 1);
}

TEST_F(WhiteboardPane, AFailedSaveOnClosingAsksAndNoKeepsTheWindowOpen) {
    // A folder in the file's place makes reading and writing both fail, until rmdir() clears the
    // way.
    ASSERT_TRUE(QDir().mkpath(path));
    dialogs.press("OK");
    open();
    drag({{10, 10}, {60, 60}});
    // The single request is the one from opening; the drag's failed save has added none.
    EXPECT_EQ(dialogs.requests.size(), 1) << "a stroke save that fails stays quiet";

    dialogs.press("No");
    EXPECT_FALSE(pane->close());
    EXPECT_TRUE(pane->isVisible());
    ASSERT_EQ(dialogs.requests.size(), 2);
    EXPECT_EQ(dialogs.requests[1].question, "The whiteboard could not be saved.");

    // The retry needs no answer, because the save now succeeds. The pixel (35, 35) is the middle
    // of the diagonal stroke from (10, 10) to (60, 60).
    ASSERT_TRUE(QDir().rmdir(path));
    EXPECT_TRUE(pane->close());
    EXPECT_EQ(saved().pixel(35, 35), qRgb(0, 0, 0)) << "the stroke survived the failures";
}

// While the file cannot be written, every stroke stays on the board, not only the last one,
// and the first save that works keeps them all.
TEST_F(WhiteboardPane, StrokesDrawnWhileSavesFailStayOnTheBoard) {
    ASSERT_TRUE(QDir().mkpath(path));
    dialogs.press("OK");
    open();
    drag({{20, 40}, {120, 40}});
    drag({{20, 140}, {120, 140}});
    drag({{20, 240}, {120, 240}});
    // Grabs the pane as rendered, overlay included, so it shows what the user sees whichever layer
    // holds the strokes. At x = 70 each stroke, from 20 to 120, is at its middle.
    const QImage shown = pane->grab(pane->boardRect()).toImage();
    for (int y : {40, 140, 240}) {
        EXPECT_EQ(shown.pixel(70, y) & 0xFFFFFF, 0u) << "shown at " << y;
    }

    // No stroke is drawn after the folder goes, so the save on closing has to bring all three from
    // the board.
    ASSERT_TRUE(QDir().rmdir(path));
    EXPECT_TRUE(pane->close());
    for (int y : {40, 140, 240}) {
        EXPECT_EQ(saved().pixel(70, y), qRgb(0, 0, 0)) << "saved at " << y;
    }
}

// Colour, width and line mode are static members of GlobalVariable, not of the pane. A new pane
// must take them over and set its colour well to match, or the control would show another colour
// than the pen draws.
TEST_F(WhiteboardPane, ThePenOutlivesThePane) {
    open();
    click("eraserButton");
    click("lineButton");
    pane->close();
    pane.reset();

    open();
    EXPECT_EQ(pane->color->color(), TaskColor::white());
    EXPECT_EQ(Pen::lineWidth, 10.0);
    EXPECT_TRUE(Pen::lineDraw);
    drag({{50, 100}, {200, 100}});
    // The eraser's white leaves no mark on the white board; a pen reset to black would show here.
    EXPECT_EQ(saved().pixel(100, 100), qRgb(255, 255, 255));
}

TEST_F(WhiteboardPane, ADestroyedWhiteboardIsBlankAndNotWrittenUntilTheUserDraws) {
    open();
    // Drawn and saved first, so there is a picture on the board that a later save could bring
    // back.
    drag({{50, 100}, {200, 100}});
    ASSERT_TRUE(QFile::remove(path));
    NotificationCenter::defaultCenter().post(Notification::destroyedWhiteboard);
    EXPECT_TRUE(pane->whiteboard->pixmap().isNull());
    EXPECT_TRUE(pane->line()->myPath.isEmpty());

    // Unlike a board cleared with the delete button, which is saved on closing, a destroyed one
    // must not recreate its file.
    pane->close();
    EXPECT_FALSE(QFile::exists(path)) << "closing writes nothing";

    open();
    NotificationCenter::defaultCenter().post(Notification::destroyedWhiteboard);
    // The user's stroke lifts the hold, and the board is saved again at once.
    drag({{50, 200}, {200, 200}});
    const QImage picture = saved();
    ASSERT_FALSE(picture.isNull()) << "drawing again saves";
    EXPECT_EQ(picture.pixel(100, 200), qRgb(0, 0, 0));
    // The stroke from before the destruction, at y = 100, must not return with the new picture.
    EXPECT_EQ(picture.pixel(100, 100), qRgb(255, 255, 255));
}

} // namespace
