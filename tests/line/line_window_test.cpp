#include "line/slot_tile.h"
#include "line/start_panel.h"
#include "line_fixture.h"
#include "support/process_signal.h"
#include "support/program_image.h"

#include "line/scan_burst.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeZone>
#include <QUuid>

#include <csignal>

#include <map>
#include <optional>
#include <ranges>
#include <set>

namespace posflash::testing {
namespace {

// The line's window with the end of a shift answered by the test, over an image of its own.
class LineWindowTest : public LineFixture {
protected:
    LineWindowTest() {
        host.endShift = [this](QWidget*, const QString& summary, const QString&,
                               const auto& scanned) {
            summaries << summary;
            if (burst) // a scanner's burst into the dialog is handed on as a scan
                scanned(*std::exchange(burst, std::nullopt));
            return nextOperator;
        };
        host.station = "bench-7";
        WriteProgramImage(image(), 16 * 1024);
    }
    ~LineWindowTest() override { window.reset(); }

    QString image() const { return files.filePath("fw.bin"); }
    LineSettings settingsFor(const QStringList& ports) const {
        return LineFixture::settingsFor(image(), ports);
    }
    // A simulated printer with these faults; its pseudo-terminal's path.
    QString printer(const QStringList& faults = {}) { return sims.serial(faults).link(); }

    // Each tile's state, slot 1 first.
    std::vector<TileState> states() {
        std::vector<TileState> all;
        for (int n = 1; n <= window->slotCount(); ++n)
            all.push_back(window->tile(n).state());
        return all;
    }
    // The header's counters: passed, failed, total, first-pass yield.
    QString counters() const {
        return QStringList{figure("lblPassed"), figure("lblFailed"), figure("lblTotal"),
                           figure("lblYield")}
            .join(" | ");
    }

    // The tile marked for the next scan; 0: none.
    int marked() const {
        int shown = 0;
        for (int n = 1; n <= window->slotCount(); ++n)
            if (window->tile(n).nextScanShown())
                shown = shown == 0 ? n : -1;
        return shown;
    }

    QTemporaryDir files;
    QStringList summaries;               // of each shift asked to end
    std::optional<QString> nextOperator; // the answer: nothing keeps the shift
    std::optional<QString> burst;        // scanned while the shift's end is asked
};

// Four serial slots on COM numbers, as a station's ports are named, with a label required: a good
// printer, a slow one that fails once and passes at the retry, one that fails for good, another
// good one; and a network slot waiting for its printer's MAC. Labels come as a scanner types them,
// to the unit marked for the next scan or to the one the operator points at (a click on its
// tile, its slot code); every label lands on the unit it was meant for.
TEST_F(LineWindowTest, FourSlotsGiveAVerdictPerUnitWithRetriesLabelsAndCounters) {
    const QStringList faults[] = {{},
                                  {"--think", "100", "--refuse", "2:5:3", "--faulty-sessions", "1"},
                                  {"--refuse", "2:5:99"},
                                  {}};
    QByteArray map = "[ports]\n";
    for (int i = 0; i < 4; ++i)
        map += QStringLiteral("COM%1=%2\n").arg(i + 3).arg(printer(faults[i])).toUtf8();
    WriteFile(configFile("comports.ini"), map);
    // A COM number counts as linked while a printer's virtual COM port is present.
    usb.list = {{"USB\\VID_0483&PID_5740\\SIM", sims[0].link(), sims[0].link()}};
    LineSettings s = settingsFor({"COM3", "COM4", "COM5", "COM6"});
    s.network = {{"192.168.10.21", {}}};
    s.requireLabel = true;
    // A records server that is not there costs the units nothing; the header says so.
    s.records = "postgresql://u:secret@127.0.0.1:1/db?connect_timeout=1";
    open(s).show();
    window->startShift();
    using enum TileState;
    EXPECT_EQ(states(), (std::vector{NeedsLabel, NeedsLabel, NeedsLabel, NeedsLabel, Waiting}));
    // The unit that waited longest is marked, for the eye and for a screen reader.
    EXPECT_EQ(marked(), 1);
    EXPECT_FALSE(window->tile(1).accessibleDescription().isEmpty());
    EXPECT_TRUE(window->tile(2).accessibleDescription().isEmpty());
    scan("SLOT-3");
    EXPECT_EQ(marked(), 3);
    scan("UNIT-0003");
    EXPECT_EQ(control<QLabel>("lblTileUnit_3").text(), "UNIT-0003");
    EXPECT_EQ(marked(), 1); // the mark moves once its unit has the label
    QTest::mouseClick(&window->tile(4), Qt::LeftButton);
    EXPECT_EQ(marked(), 4);
    scan("slot-9"); // refused with its reason; the mark stays
    EXPECT_TRUE(figure("lblNextLabel").contains("no slot 9"))
        << figure("lblNextLabel").toStdString();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(marked(), 4);
    for (const char* label : {"UNIT-0004", "UNIT-0001", "UNIT-0002"})
        scan(label);
    EXPECT_EQ(marked(), 0);
    // The slow printer's second attempt shows as one while it runs.
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->tile(2).state() == Retrying; }, 20000));
    ASSERT_TRUE(waitIdle());

    EXPECT_EQ(states(), (std::vector{Pass, Pass, Fail, Pass, Waiting}));
    QStringList words;
    for (int n = 1; n <= 4; ++n) {
        words << window->tile(n).stateText();
        EXPECT_EQ(control<QLabel>(QStringLiteral("lblTileUnit_%1").arg(n)).text(),
                  QStringLiteral("UNIT-000%1").arg(n));
    }
    EXPECT_EQ(words.join(' '), "PASS PASS FAIL PASS");
    EXPECT_TRUE(window->tile(3).detailText().contains("refused"))
        << window->tile(3).detailText().toStdString();
    EXPECT_EQ(beeps, 2);

    // Every attempt is a row, the retry's too; the counters count units.
    const std::vector<HistoryRecord> history = rows();
    ASSERT_EQ(history.size(), 6u);
    for (const HistoryRecord& r : history)
        EXPECT_EQ(r.operatorName + " " + r.station + " " + r.frontEnd, "Li Wei bench-7 line");
    EXPECT_EQ(counters(), "3 | 1 | 4 | 50.0 %");

    // The next unit on slot 1 waits for its label; a label used before is asked about first.
    control<QPushButton>("btnNext_1").click();
    EXPECT_EQ(window->tile(1).state(), NeedsLabel);
    // So is one that an earlier session gave, named by its station and time. The question is
    // the window's own: a scan while it is open waits behind it as a scan, and its Enter
    // answers nothing.
    HistoryRecord earlier;
    earlier.startedAt = QDateTime(QDate(2026, 3, 2), QTime(6, 15), QTimeZone::utc());
    earlier.frontEnd = "cli";
    earlier.outcome = "completed";
    earlier.label = "UNIT-0417";
    earlier.station = "bench-3";
    ASSERT_EQ(HistoryStore().add(earlier).place, HistoryWrite::Place::Database);
    scan("UNIT-0002");
    EXPECT_TRUE(window->question().contains("UNIT-0002"));
    scan("UNIT-0417");
    EXPECT_TRUE(window->question().contains("UNIT-0002"));
    EXPECT_EQ(window->tile(1).state(), NeedsLabel);
    control<QPushButton>("btnQuestionNo").click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->question().contains("UNIT-0417"); }, 5000));
    EXPECT_TRUE(
        window->question().contains("bench-3") &&
        window->question().contains(earlier.startedAt.toLocalTime().toString("yyyy-MM-dd HH:mm")))
        << window->question().toStdString();
    EXPECT_EQ(window->tile(1).state(), NeedsLabel);
    control<QPushButton>("btnQuestionNo").click();
    scan("UNIT-0005");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(states(), (std::vector{Pass, Pass, Fail, Pass, Waiting}));
    EXPECT_EQ(figure("lblTotal"), "5");

    // A label no unit waits for is held; a second scan is refused with a beep and the first
    // kept, until it is dropped (Esc) or given (Next).
    scan("UNIT-0006");
    scan("UNIT-0007");
    EXPECT_EQ(window->chooser().held(), "UNIT-0006");
    EXPECT_TRUE(figure("lblNextLabel").contains("UNIT-0007 refused"));
    EXPECT_EQ(beeps, 3);
    QTest::keyClick(&control<QLineEdit>("txtLabel"), Qt::Key_Escape);
    EXPECT_EQ(window->chooser().held(), "");
    scan("UNIT-0007");
    control<QPushButton>("btnNext_2").click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(control<QLabel>("lblTileUnit_2").text(), "UNIT-0007");

    // New shift asks first, with the ending shift's summary; a no keeps everything.
    const QString firstShift = window->shiftId();
    control<QPushButton>("btnNewShift").click();
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_TRUE(summaries[0].contains("Li Wei") && summaries[0].contains("6 units: 5 passed"))
        << summaries[0].toStdString();
    EXPECT_EQ(window->shiftId(), firstShift);
    EXPECT_EQ(figure("lblTotal"), "6");
    nextOperator = "Zhang Min";
    burst = "UNIT-0008"; // scanned into the next operator's name: a scan, held for the next unit
    control<QPushButton>("btnNewShift").click();
    EXPECT_NE(window->shiftId(), firstShift);
    EXPECT_FALSE(QUuid::fromString(window->shiftId()).isNull());
    EXPECT_TRUE(figure("lblShiftChoices").contains("Zhang Min"));
    EXPECT_EQ(figure("lblTotal"), "0");
    EXPECT_EQ(window->tile(3).state(), Waiting); // the old verdicts go
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->chooser().held() == "UNIT-0008"; }, 5000));
    control<QPushButton>("btnNext_4").click();
    ASSERT_TRUE(waitIdle());
    // Each label on its unit's port; the history keeps everything.
    const std::map<QString, int> slotOf = {{"UNIT-0001", 1}, {"UNIT-0002", 2}, {"UNIT-0003", 3},
                                           {"UNIT-0004", 4}, {"UNIT-0005", 1}, {"UNIT-0007", 2},
                                           {"UNIT-0008", 4}};
    std::map<int, QString> portOf; // as the slot's first unit's row names it
    const std::vector<HistoryRecord> all = rows();
    EXPECT_EQ(all.size(), 10u);
    for (const HistoryRecord& r : all)
        if (slotOf.contains(r.label))
            portOf.emplace(slotOf.at(r.label), r.printer.node);
    const auto ports = std::views::values(portOf);
    EXPECT_EQ(std::set<QString>(ports.begin(), ports.end()).size(), 4u);
    for (const HistoryRecord& r : all) {
        if (slotOf.contains(r.label)) {
            EXPECT_EQ(r.printer.node, portOf[slotOf.at(r.label)]) << r.label.toStdString();
        }
    }
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return figure("lblRecords") == "records: offline"; }, 10000))
        << figure("lblRecords").toStdString();
    EXPECT_FALSE(control<QLabel>("lblRecords").toolTip().contains("secret"));
}

// The shift that went wrong before, replayed: six COM slots (four good printers, one that fails
// once, one silent), no retries. Each label lands on the unit it was scanned for, a failed unit
// is tried again in place, the history matches the tiles, and the label box keeps the focus.
TEST_F(LineWindowTest, AShiftReplayedPutsEveryLabelOnItsOwnUnitAndKeepsTheFocus) {
    LineSettings s = settingsFor({printer(), printer(), printer(), printer(),
                                  printer({"--refuse", "2:5:3", "--faulty-sessions", "1"}),
                                  printer({"--silent"})});
    s.requireLabel = true;
    s.retries = 0;
    open(s).show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->startShift();
    auto& box = control<QLineEdit>("txtLabel");
    const auto focusInBox = [&] { return QApplication::focusWidget() == &box; };
    EXPECT_TRUE(focusInBox());
    for (int n = 1; n <= 6; ++n)
        scan(QStringLiteral("SN-000%1").arg(n));
    // The silent printer's tile says each try of its start frame, not just "starting".
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->tile(6).detailText().contains("no answer, resend 1 of 2"); }, 10000))
        << window->tile(6).detailText().toStdString();
    ASSERT_TRUE(waitIdle());
    using enum TileState;
    EXPECT_EQ(states(), (std::vector{Pass, Pass, Pass, Pass, Fail, Fail}));
    EXPECT_EQ(figure("lblFailed"), "2");
    EXPECT_TRUE(focusInBox());

    // Scanned again, the silent unit is tried on its own slot, not on slot 1, which passed.
    scan("SN-0006");
    EXPECT_TRUE(window->slot(6).isRunning());
    EXPECT_FALSE(window->slot(1).isRunning());
    EXPECT_EQ(control<QLabel>("lblTileUnit_6").text(), "SN-0006");
    EXPECT_EQ(window->question(), ""); // a retry is no second use of the label
    // A label no unit waits for is held, and the screen says so; nothing starts.
    scan("SN-0102");
    for (int n = 1; n <= 5; ++n)
        EXPECT_FALSE(window->slot(n).isRunning()) << n;
    EXPECT_TRUE(figure("lblNextLabel").contains("SN-0102")) << figure("lblNextLabel").toStdString();
    EXPECT_EQ(window->tile(1).state(), Pass);
    // Next, clicked by mouse: the held label goes to slot 1's new unit; the focus comes back.
    QTest::mouseClick(&control<QPushButton>("btnNext_1"), Qt::LeftButton);
    EXPECT_TRUE(focusInBox());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(control<QLabel>("lblTileUnit_1").text(), "SN-0102");
    EXPECT_FALSE(figure("lblNextLabel").contains("SN-0102"));
    // A scan typed while another control has the focus, each key going where the focus is as
    // the desktop delivers a scanner's keys, still reaches the label box.
    control<QPushButton>("btnNewShift").setFocus();
    for (const QChar c : QStringLiteral("SN-0005"))
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(focusInBox());
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(summaries.isEmpty()); // the keys did not press New shift
    EXPECT_EQ(states(), (std::vector{Pass, Pass, Pass, Pass, Pass, Fail}));
    // Seven units, each counted once: five passed at their first attempt, six in the end.
    EXPECT_EQ(counters(), "6 | 1 | 7 | 71.4 %");
    // The unit tried again by its re-scan is timed over both tries: no unit's time is shorter
    // than its downloads'.
    qint64 downloadsMs = 0;
    for (const HistoryRecord& r : rows())
        downloadsMs += r.milliseconds;
    EXPECT_GE(window->counters().meanUnitMs() * 7 + 6, downloadsMs);
    EXPECT_EQ(figure("lblFinalYield"), "85.7 %");
    EXPECT_EQ(control<QLabel>("lblPassed").accessibleName(), "Passed: 6");
    // Each label's slot and attempts; the slot's port as its first unit's rows name it.
    // clang-format off
    struct Unit { int slot; int attempts; const char* outcome; };
    // clang-format on
    const std::map<QString, Unit> expected = {
        {"SN-0001", {1, 1, "completed"}}, {"SN-0002", {2, 1, "completed"}},
        {"SN-0003", {3, 1, "completed"}}, {"SN-0004", {4, 1, "completed"}},
        {"SN-0005", {5, 2, "completed"}}, {"SN-0006", {6, 2, "failed"}},
        {"SN-0102", {1, 1, "completed"}}};
    std::map<QString, std::vector<HistoryRecord>> units;
    for (const HistoryRecord& r : rows()) {
        units[r.label].push_back(r);
        EXPECT_EQ(r.shift, window->shiftId());
    }
    ASSERT_EQ(units.size(), expected.size());
    std::map<int, QString> portOfSlot;
    for (const auto& [label, want] : expected) {
        SCOPED_TRACE(label.toStdString());
        const auto& attempts = units[label];
        ASSERT_EQ(static_cast<int>(attempts.size()), want.attempts);
        portOfSlot.emplace(want.slot, attempts.front().printer.node);
        for (const HistoryRecord& r : attempts) {
            EXPECT_EQ(r.printer.node, portOfSlot[want.slot]);
            EXPECT_EQ(r.unit, attempts.front().unit);
        }
        EXPECT_EQ(attempts.back().outcome, want.outcome);
        EXPECT_EQ(attempts.back().attempt, want.attempts);
    }
    const auto ports = std::views::values(portOfSlot);
    EXPECT_EQ(std::set<QString>(ports.begin(), ports.end()).size(), 6u); // one port per slot
    // Slot 1's printer saw its two units' start frames and no third.
    EXPECT_EQ(sims[0].stop()["start_frames"].toInt(), 2);
    EXPECT_TRUE(focusInBox());
}

// posflash --line told to stop by the desktop or the session (TERM, HUP) while a unit updates:
// the unit ends as a cancel ends it, its row says so, and the program exits at once, cleanly.
TEST_F(LineWindowTest, TermAndHupEndTheRunningUnitCleanlyAndRecordIt) {
    for (const int stop : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(stop);
        const QString tty = printer({"--think", "100"});
        const QString node = QFileInfo(tty).canonicalFilePath();
        QProcess line;
        line.setProgram(QStringLiteral(POSFLASH_APP_PATH));
        line.setArguments(
            {"--line", "--start", "--image", image(), "--port", tty, "--operator", "Li Wei"});
        line.setProcessChannelMode(QProcess::ForwardedChannels);
        line.start();
        ASSERT_TRUE(line.waitForStarted());
        // Under way once the program holds the printer's line open.
        const QString fds = QStringLiteral("/proc/%1/fd").arg(line.processId());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::System))
                    if (fd.symLinkTarget() == node)
                        return true;
                return false;
            },
            10000));
        posflash::test::signalProcess(line, stop);
        ASSERT_TRUE(line.waitForFinished(5000));
        EXPECT_EQ(line.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(line.exitCode(), 0);
        EXPECT_EQ(sims.back().stop()["errors"].toArray().size(), 0);
    }
    const std::vector<HistoryRecord> history = rows(); // of the programs, which have ended
    ASSERT_EQ(history.size(), 2u);
    for (const HistoryRecord& r : history)
        EXPECT_EQ(r.frontEnd + " " + r.outcome, "line cancelled");
}

// A USB slot starts a unit when a printer is plugged in at its hub port, and only one whose
// serial number has the shift's prefix; the verdict stays until the next one is plugged in.
TEST_F(LineWindowTest, UsbSlotTakesTheNextPrinterPluggedIntoItsPort) {
    const QString tty = printer();
    LineSettings s = settingsFor({});
    s.usbPaths = {"1-1.2"};
    s.serialPrefix = "SN";
    open(s);
    auto plugged = [&](const QString& serial, const QString& path = "1-1.2") {
        UsbDeviceEntry e{"USB\\VID_0483&PID_5740\\" + serial, tty, tty};
        e.vendorId = "0483";
        e.productId = "5740";
        e.serial = serial;
        e.usbPath = path;
        return e;
    };
    // clang-format off
    struct Step { std::vector<UsbDeviceEntry> devices; TileState after; int total; };
    const Step steps[] = {
        {{plugged("XX01")}, TileState::Waiting, 0}, // another station's printer
        {{plugged("SN01", "1-1.3")}, TileState::Waiting, 0}, // another port
        {{plugged("SN01")}, TileState::Pass, 1}, // plugged in: updated
        {{plugged("SN01")}, TileState::Pass, 1}, // still there: not again
        {{}, TileState::Pass, 1}, // unplugged: the verdict stays
        {{plugged("SN02")}, TileState::Pass, 2}, // the next one
    };
    // clang-format on
    window->startShift();
    for (const Step& step : steps) {
        SCOPED_TRACE(figure("lblTotal").toStdString());
        usb.list = step.devices;
        window->scanUsb();
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(window->tile(1).state(), step.after);
        EXPECT_EQ(figure("lblTotal"), QString::number(step.total));
    }
    EXPECT_EQ(control<QLabel>("lblTileUnit_1").text(), "SN02");
}

// Leaving while a unit updates asks first; the update is cancelled, not cut, then it closes.
TEST_F(LineWindowTest, LeavingWhileUpdatingAsksAndEndsTheUpdateCleanly) {
    open(settingsFor({printer({"--think", "40"})})).show();
    window->startShift();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->tile(1).stateText() != "0 %"; }, 10000));
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->question().contains("1 unit is updating"));
    EXPECT_TRUE(window->anyRunning());
    if (const QString dir = qEnvironmentVariable("POSFLASH_LINE_SCREENSHOTS"); !dir.isEmpty()) {
        window->resize(1280, 720);
        EXPECT_TRUE(SaveScreenshot(*window, dir + "/line-question-1280x720-en.png"));
    }
    control<QPushButton>("btnQuestionYes").click(); // the update ends, then the window
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 5000));
    const auto history = rows();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].outcome, "cancelled");
    EXPECT_EQ(sims[0].stop()["errors"].toArray().size(), 0);
    EXPECT_EQ(beeps, 0);
}

// A scanner's burst into the next operator's name is a scan, and its Enter confirms nothing;
// a person's typing stays.
TEST(ScanBurstGuardTest, AScannersBurstIsAScanAndAPersonsTypingStays) {
    QLineEdit box;
    box.setText("Li Wei");
    box.selectAll();
    QStringList scans;
    int confirmed = 0;
    QObject::connect(&box, &QLineEdit::returnPressed, [&] { ++confirmed; });
    new ScanBurstGuard(&box, [&](const QString& scan) { scans << scan; });
    QTest::keyClicks(&box, "SN-E1");
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.text(), "Li Wei");
    EXPECT_EQ(scans, QStringList{"SN-E1"});
    EXPECT_EQ(confirmed, 0);
    box.clear();
    QTest::keyClicks(&box, "Zhang", Qt::NoModifier, 80);
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.text(), "Zhang");
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(scans.size(), 1);
}

// A missing port is a set-up problem: said on the tile, no unit counted, no row. An image
// replaced since the shift began is none: the next unit is sent the bytes the shift loaded.
TEST_F(LineWindowTest, SetUpProblemsStartNoUnitAndCountNowhere) {
    open(settingsFor({printer(), files.filePath("no-such-tty")})).startShift();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(window->tile(1).state(), TileState::Pass);
    EXPECT_EQ(window->tile(2).state(), TileState::SetUp);
    // The command line's cause for the same port.
    EXPECT_TRUE(window->tile(2).detailText().contains("(port-missing)"))
        << window->tile(2).detailText().toStdString();
    EXPECT_EQ(figure("lblTotal"), "1");
    const QByteArray loaded = ReadFile(image());
    WriteProgramImage(image(), 8 * 1024); // other bytes under the same name
    control<QPushButton>("btnNext_1").click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(window->tile(1).state(), TileState::Pass);
    EXPECT_EQ(figure("lblTotal"), "2");
    EXPECT_EQ(sims[0].stop()["start_frames"].toInt(), 2);
    EXPECT_EQ(sims[0].received(), Bytes(loaded.begin(), loaded.end()));

    // What names no printer (no serial line, a plain file, an address of no single host), and
    // an image that is a device, are set-up problems too: read off the window's thread, and
    // said on the tile, never a unit retried.
    window.reset();
    LineSettings none = settingsFor({"/dev/null", testing::WriteFile(files.filePath("f"), "x")});
    none.network = {{"0.0.0.0", "00-11-22-33-44-55"}};
    open(none).startShift();
    for (const auto& [n, said] : {std::pair{1, "/dev/null is not a serial line (port-not-serial)"},
                                  {2, "is not a serial line (port-not-serial)"},
                                  {3, "no single printer's address"}}) {
        EXPECT_EQ(window->tile(n).state(), TileState::SetUp);
        EXPECT_TRUE(window->tile(n).detailText().contains(said))
            << window->tile(n).detailText().toStdString();
    }
    window.reset();
    LineSettings device = settingsFor({printer()});
    device.imagePath = "/dev/zero";
    open(device).startShift();
    EXPECT_EQ(window->tile(1).state(), TileState::SetUp);
    EXPECT_TRUE(figure("lblImage").contains("not a regular file"))
        << figure("lblImage").toStdString();
    EXPECT_EQ(rows().size(), 2u);
}

bool isControl(QWidget* widget) {
    if (qobject_cast<QAbstractSpinBox*>(widget->parentWidget())) // its own text field
        return false;
    return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
           qobject_cast<QAbstractSpinBox*>(widget);
}

// Every control of the start panel and of the window, with a slot of each kind, has a name a
// screen reader can speak, unique in its window.
TEST_F(LineWindowTest, EveryControlHasAnAccessibleName) {
    LineSettings s = settingsFor({"/dev/null"});
    s.usbPaths = {"1-1"};
    s.network = {{"192.168.1.50", {}}};
    StartPanel panel(s);
    open(s);
    for (QWidget* top : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(window.get())})
        EXPECT_GE(ExpectSpokenNames(*top, isControl, [top](QWidget*) { return top; }), 3);
}

// The start panel's choices come back from line.ini as kept; sys_config.ini is not written.
TEST_F(LineWindowTest, TheChoicesAreKeptInTheirOwnFile) {
    LineSettings s = settingsFor({"COM3", "/dev/ttyUSB1"});
    s.usbPaths = {"1-1.1", "1-1.2"};
    s.serialPrefix = "LX80";
    s.network = {{"192.168.10.21", "00-11-22-33-44-55"}, {"192.168.10.22", {}}};
    s.retries = 3;
    s.requireLabel = true;
    ASSERT_TRUE(SaveLineSettings(StartPanel(s).settings(), LineSettingsPath()).ok());
    const LineSettings back = LoadLineSettings(LineSettingsPath());
    EXPECT_EQ(back.imagePath, s.imagePath);
    EXPECT_EQ(back.ports, s.ports);
    EXPECT_EQ(back.usbPaths, s.usbPaths);
    EXPECT_EQ(back.serialPrefix, s.serialPrefix);
    ASSERT_EQ(back.network.size(), 2u);
    EXPECT_EQ(back.network[0].mac, "00-11-22-33-44-55");
    EXPECT_EQ(back.network[1].ip, "192.168.10.22");
    EXPECT_EQ(back.retries, 3);
    EXPECT_TRUE(back.requireLabel);
    EXPECT_EQ(back.operatorName, "Li Wei");
    EXPECT_FALSE(QFile::exists(configFile("sys_config.ini")));
}

} // namespace
} // namespace posflash::testing
