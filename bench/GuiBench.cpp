// Measurements of the window (offscreen or on an X server):
//
//   qv_bench_gui startup                       the program's start-up until its window is painted
//   qv_bench_gui tree ZIP                      the archive's top level in the tree, opened 5 times
//   qv_bench_gui gaps file FILE TARGET PWFILE  the window's event loop during a mode Files run of FILE
//   qv_bench_gui gaps dir FOLDER TARGET        ... during a mode Directory run of FOLDER
//   qv_bench_gui gaps schedule BASE YYYY-MM-DD ... during the scan of mode From schedule (answered No)
//   qv_bench_gui stop file|dir|schedule ...    as "gaps", but Stop is pressed one second into the run
//                                              and the time until the run has stopped is printed
//
// "gaps" ticks a 2 ms timer on the window thread and prints the longest time between two ticks (the
// longest the window could not react), the 99.9th percentile and the run's duration. Questions are
// answered Yes (the schedule's start question No), password prompts from PWFILE's first line.
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gui/AppStart.h"
#include "gui/BackupTreeModel.h"
#include "gui/ListingService.h"
#include "gui/MainForm.h"

using namespace qv;

namespace {

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int Usage() {
    std::fprintf(stderr, "usage: qv_bench_gui startup | tree ZIP | gaps|stop file FILE TARGET PWFILE | "
                         "gaps|stop dir FOLDER TARGET | gaps|stop schedule BASE YYYY-MM-DD\n");
    return 2;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

int Startup(int argc, char** argv) {
    const double start = Now();
    return RunQvRestore(argc, argv, [start](TMainForm& form) {
        // The script compares the first number with the time it started the process.
        std::printf("shown %.6f (%.1f ms after main)\n", Now(), (Now() - start) * 1000.0);
        std::fflush(stdout);
        form.close();
    });
}

int Tree(const QString& zip) {
    for (int run = 1; run <= 5; ++run) {
        TListingService lister;
        const QString folder = zip.left(zip.lastIndexOf('/'));
        TBackupTreeModel model(lister, nullptr, folder);
        QTreeView view;
        view.setModel(&model);
        view.resize(300, 600);
        view.show();
        model.RevealPath(zip);
        QModelIndex archive;
        WaitFor([&] { return (archive = model.IndexOf(zip)).isValid(); }, 60000);
        // The archive on screen in its folder, as a user sees it before opening it.
        view.scrollTo(archive);
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        view.expand(archive);  // as a click on the expander does
        QObject::connect(&model, &TBackupTreeModel::ListingFailed,
                         [](const QString& why) { std::fprintf(stderr, "%s\n", qPrintable(why)); });
        WaitFor([&] { return !model.Busy() && model.rowCount(archive) > 0; }, 60000);
        QCoreApplication::processEvents();  // the rows painted
        std::printf("tree run %d: top level of %s in %.3f s (%d entries)\n", run, qPrintable(zip),
                    static_cast<double>(t.nsecsElapsed()) / 1e9, model.rowCount(archive));
    }
    return 0;
}

// Answers whatever modal dialog the run opens.
void AnswerDialogs(const std::string& password, bool startSchedule) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, password, startSchedule] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || modal->property("answered").toBool()) return;
        modal->setProperty("answered", true);
        QTimer::singleShot(0, modal, [modal, password, startSchedule] {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                const bool scheduleStart = box->text().contains(QLatin1String("files found"));
                if (box->button(QMessageBox::Yes))
                    box->button(scheduleStart && !startSchedule ? QMessageBox::No : QMessageBox::Yes)->click();
                else box->button(QMessageBox::Ok)->click();
            } else if (auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("edtPwd"))) {
                edit->setText(QString::fromStdString(password));
                modal->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
            } else if (auto* ok = modal->findChild<QPushButton*>(QStringLiteral("OKBtn"))) {
                ok->click();
            }
        });
    });
    timer->start(20);
}

int Gaps(const std::string& mode, const QString& source, const QString& target, const std::string& extra,
         bool pressStop) {
    TMainForm form;
    form.show();
    auto* tree = form.findChild<QTreeView*>(QStringLiteral("ShellTreeView"));
    auto* model = static_cast<TBackupTreeModel*>(tree->model());
    const QString folder = mode == "file" ? source.left(source.lastIndexOf('/')) : source;
    model->RevealPath(folder);
    if (!WaitFor([&] { return form.SelectedFolderPath() == folder; }, 60000)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(folder));
        return 1;
    }
    std::string password;
    if (mode == "file") {
        form.findChild<QRadioButton*>(QStringLiteral("rbFiles"))->click();
        QFile pw(QString::fromStdString(extra));
        if (pw.open(QIODevice::ReadOnly)) password = pw.readLine().trimmed().toStdString();
        auto* list = form.findChild<QTreeView*>(QStringLiteral("ShellListView"));
        const QString name = source.mid(source.lastIndexOf('/') + 1);
        if (!WaitFor([&] { return list->model()->rowCount() > 0; }, 60000)) return 1;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 0).data().toString() == name) list->setCurrentIndex(list->model()->index(r, 0));
    } else if (mode == "dir") {
        form.findChild<QRadioButton*>(QStringLiteral("rbDirs"))->click();
    } else {
        form.findChild<QRadioButton*>(QStringLiteral("rbSched"))->click();
        form.findChild<QDateEdit*>(QStringLiteral("dtpRest"))
            ->setDate(QDate::fromString(QString::fromStdString(extra), Qt::ISODate));
    }
    form.findChild<QLineEdit*>(QStringLiteral("edTarget"))->setText(target);
    AnswerDialogs(password, false);

    std::vector<double> gaps;
    QElapsedTimer clock;
    qint64 last = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back(static_cast<double>(now - last) / 1e6);
        last = now;
    });
    clock.start();
    tick.start(2);
    auto* start = form.findChild<QPushButton*>(QStringLiteral("btRestore"));
    start->click();
    if (pressStop) {
        // One second into the run (past its questions), then Stop; the run has stopped when its
        // summary is asked for (or, stopped in the scan, when it has ended).
        QElapsedTimer since;
        since.start();
        WaitFor([&] { return (since.elapsed() > 1000 && QApplication::activeModalWidget() == nullptr) || !form.InRun(); },
                24 * 3600 * 1000);
        if (!form.InRun()) {
            std::printf("stop %s: the run ended before Stop could be pressed\n", mode.c_str());
            return 1;
        }
        QElapsedTimer t;
        t.start();
        start->click();
        WaitFor([&] { return QApplication::activeModalWidget() != nullptr || !form.InRun(); }, 60000);
        std::printf("stop %s: stopped %.1f ms after Stop was pressed\n", mode.c_str(),
                    static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    WaitFor([&] { return !form.InRun(); }, 24 * 3600 * 1000);
    tick.stop();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    std::sort(gaps.begin(), gaps.end());
    const double longest = gaps.empty() ? 0 : gaps.back();
    const double p999 = gaps.empty() ? 0 : gaps[static_cast<size_t>(static_cast<double>(gaps.size() - 1) * 0.999)];
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("gaps %s: run %.2f s, %zu ticks, longest gap %.1f ms, 99.9%% %.1f ms, peak RSS %ld MiB\n", mode.c_str(),
                seconds, gaps.size(), longest, p999, ru.ru_maxrss / 1024);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string what = argv[1];
    if (what == "startup") return Startup(argc, argv);
    QApplication app(argc, argv);
    if (what == "tree" && argc == 3) return Tree(QString::fromLocal8Bit(argv[2]));
    if ((what == "gaps" || what == "stop") && argc >= 5) {
        const std::string mode = argv[2];
        const bool stop = what == "stop";
        if (mode == "file" && argc == 6) return Gaps(mode, argv[3], argv[4], argv[5], stop);
        if (mode == "dir" && argc == 5) return Gaps(mode, argv[3], argv[4], "", stop);
        if (mode == "schedule" && argc == 5) {
            const QString target = QString::fromLocal8Bit(argv[3]) + "-target";
            return Gaps(mode, argv[3], target, argv[4], stop);
        }
    }
    return Usage();
}
