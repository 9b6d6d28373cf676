// qorda-cli: the program without a window. It runs the start-up on the core with the scripted UI
// host and prints the active view's whole table to standard output: tab-separated with CR LF (the
// copied table), CSV or JSON.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "mainwin/fleet.h"
#include "mainwin/instance_channel.h"
#include "mainwin/plug_view.h"
#include "mainwin/startup.h"
#include "platform/registry/computers.h"
#include "platform/registry/remote/agent.h"
#include "platform/scripted_ui_host.h"
#include "platform/text/text_helpers.h"
#include "viewwin/table_format.h"

namespace {

constexpr const char* kUsage = "usage: qorda-cli [OPTION]... ARGUMENT\n";
constexpr const char* kHelp =
    "usage: qorda-cli [OPTION]... ARGUMENT\n"
    "Runs ARGUMENT as the desktop program would and prints the active view's whole table.\n"
    "\n"
    "ARGUMENT is a command string such as \"[OpenLocal][Detail 1]\", a .qrd custom view file,\n"
    "any other file (shown as an INI matrix) or a folder (its contents view).\n"
    "qorda-cli /? lists the command words of command strings.\n"
    "\n"
    "Options:\n"
    "  --registry LOCATION    the local computer: a Wine prefix, a Windows installation\n"
    "                         or a folder of hives\n"
    "  --format tsv|csv|json  the table as tab-separated text (the default: the copied\n"
    "                         table, row numbers included), CSV or a JSON array\n"
    "  --row-numbers          CSV and JSON: keep the row-number column\n"
    "  --read-only            open every computer read-only: changes are refused\n"
    "  --input TEXT           the answer to the next input box (repeatable)\n"
    "  --answer yes|no|ok|cancel\n"
    "                         the answer to the next question (repeatable)\n"
    "  --excel-dir DIR        where OutExcel writes its workbooks (they are not opened)\n"
    "  --send TEXT            hand TEXT to the running desktop program\n"
    "  --computer NAME        run ARGUMENT on that computer of the computers file instead\n"
    "                         (repeatable); the tables are joined, the first column naming\n"
    "                         the computer; exit status 0 only when every run accepted it\n"
    "  --computers FILE       the same for every name in FILE (one a line)\n"
    "  --agent [LOCATION]     (alone) serve this host's registry, or LOCATION's, on standard\n"
    "                         input and output to a qorda program that reaches it over ssh\n"
    "  --help                 print this help and exit\n"
    "  --version              print the version and exit\n"
    "\n"
    "Exit status: 0 accepted, 1 refused or the registry cannot be read, 2 usage error,\n"
    "3 (--send) no program running, 4 (--send) no answer in time.\n";

int usage(const std::string& why) {
    std::cerr << "qorda-cli: " << why << "\n" << kUsage << "Try 'qorda-cli --help' for more information.\n";
    return 2;
}

// The arguments of this run without its choice of computers: what each run of a fleet gets.
std::vector<std::string> optionsForEachComputer(int argc, char** argv) {
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--computer" || a == "--computers") && i + 1 < argc) {
            ++i;
            continue;
        }
        out.push_back(a);
        if (a == "--")
            for (++i; i < argc; ++i) out.push_back(argv[i]);
    }
    return out;
}

int runOnFleet(int argc, char** argv, std::vector<std::string> computers, qorda::TableFormat format) {
    using namespace qorda;
    FleetRun run;
    run.program = "/proc/self/exe";
    std::error_code ec;
    if (auto self = std::filesystem::read_symlink("/proc/self/exe", ec); !ec) run.program = self.string();
    run.options = optionsForEachComputer(argc, argv);
    std::set<std::string, LessNoCase> seen;
    for (auto& name : computers)
        if (seen.insert(name).second) run.computers.push_back(std::move(name));
    if (::isatty(STDERR_FILENO))
        run.progress = [](size_t done, size_t total) {
            std::cerr << "\rqorda-cli: " << done << " of " << total << " computers"
                      << (done == total ? "\n" : "") << std::flush;
        };
    return reportFleet(runFleet(run), format, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qorda;
    if (argc >= 2 && std::strcmp(argv[1], "--agent") == 0) {
        if (argc > 3) return usage("--agent takes nothing but a LOCATION");
        return remote::runAgent(0, 1, argc == 3 ? argv[2] : "");
    }
    ScriptedUiHost ui;
    ui.setEcho(&std::cerr);
    std::string argument;
    bool haveArgument = false;
    std::string excelDir;
    TableFormat format = TableFormat::Tsv;
    bool rowNumbers = false;
    std::vector<std::string> fleet;
    bool fleetGiven = false, registryGiven = false, readOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--registry") {
            if (!value(v)) return usage("--registry needs a location");
            ::setenv("QORDA_REGISTRY", v.c_str(), 1);
            registryGiven = true;
        } else if (a == "--computer") {
            if (!value(v) || v.empty()) return usage("--computer needs a computer's name");
            fleet.push_back(v);
            fleetGiven = true;
        } else if (a == "--computers") {
            if (!value(v)) return usage("--computers needs a file");
            std::string problem;
            auto names = readFleetFile(v, problem);
            if (!problem.empty()) return usage(problem);
            fleet.insert(fleet.end(), names.begin(), names.end());
            fleetGiven = true;
        } else if (a == "--input") {
            if (!value(v)) return usage("--input needs a text");
            ui.queueInput(v);
        } else if (a == "--answer") {
            if (!value(v)) return usage("--answer needs yes, no, ok or cancel");
            if (v == "yes")
                ui.queueAnswer(MsgAnswer::Yes);
            else if (v == "no")
                ui.queueAnswer(MsgAnswer::No);
            else if (v == "ok")
                ui.queueAnswer(MsgAnswer::Ok);
            else if (v == "cancel")
                ui.queueAnswer(MsgAnswer::Cancel);
            else
                return usage("--answer takes yes, no, ok or cancel");
        } else if (a == "--excel-dir") {
            if (!value(excelDir)) return usage("--excel-dir needs a folder");
        } else if (a == "--send") {
            if (!value(v)) return usage("--send needs a text");
            std::string why;
            const SendResult sent = sendToInstance(v, kChannelTimeoutMs, &why);
            if (!why.empty()) std::cerr << "qorda-cli: " << why << "\n";
            return sendExitStatus(sent);
        } else if (a == "--format") {
            if (!value(v)) return usage("--format needs tsv, csv or json");
            const auto f = parseTableFormat(v);
            if (!f) return usage("--format takes tsv, csv or json");
            format = *f;
        } else if (a == "--row-numbers") {
            rowNumbers = true;
        } else if (a == "--read-only") {
            readOnly = true;
        } else if (a == "--help") {
            std::cout << kHelp;
            return 0;
        } else if (a == "--version") {
            std::cout << "qorda-cli (Gridlane) " << QORDA_VERSION << "\n";
            return 0;
        } else if (a == "--" && !haveArgument && i + 1 < argc) {
            // Whatever follows is the argument, even when it begins with "--".
            argument = argv[++i];
            haveArgument = true;
        } else if (a.rfind("--", 0) == 0) {
            return usage("unknown option " + a);
        } else if (haveArgument) {
            return usage("only one ARGUMENT");
        } else {
            argument = a;
            haveArgument = true;
        }
    }
    if (!haveArgument) return usage("no ARGUMENT");
    if (fleetGiven && registryGiven) return usage("--registry does not go with --computer or --computers");
    if (fleetGiven && fleet.empty()) return usage("the list of computers is empty");

    if (!excelDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(excelDir, ec);
    }

    std::string text = argument;
    const size_t lead = text.find_first_not_of(' ');
    text = lead == std::string::npos ? std::string() : text.substr(lead);
    if (isHelpSwitch(text)) {
        std::cout << PlugView::helpText();
        return 0;
    }
    if (fleetGiven) return runOnFleet(argc, argv, std::move(fleet), format);
    if (!text.empty() && text.front() == '"') text.erase(0, 1);
    if (!text.empty() && text.back() == '"') text.pop_back();

    PlugView main(ui);
    main.setPersistPlacement(false);
    main.setFillFirstViewWhenUsed(true);
    main.context().computers().setAllReadOnly(readOnly);
    ExcelLink& link = main.context().excelLink();
    link.setOpenWithDesktop(false);
    link.setFolder(excelDir);
    // A folder opens as its contents view, as in the desktop program.
    StartOutcome out = StartUp(main, argument, StartUpOptions{false});
    main.useActiveView();  // the view printed
    int status = out.cancel != 0 || main.iniFileFailed() ? 1 : 0;
    // A registry that cannot be read at all gives an empty table: a script must not take that for
    // a machine with nothing installed.
    if (main.unreadableComputerTold()) status = 1;
    if (KSForm* view = main.activeView(); view && !main.closed()) {
        std::string table;
        const TableColumns columns{view->kind() != ViewKind::IniMatrix,
                                   rowNumbers};  // an INI matrix has no row numbers
        if (format == TableFormat::Csv) {
            table = tableCsv(view->grid(), columns);
        } else if (format == TableFormat::Json) {
            table = tableJson(view->grid(), columns);
        } else {
            view->selectall();
            view->Copy2clip();
            table = ui.clipboard();
        }
        std::cout.write(table.data(), static_cast<std::streamsize>(table.size()));
    }
    std::cout.flush();
    std::cerr.flush();
    // Every file is written and closed by now; tearing down the windows and the registry cache
    // would only cost time at the end of every scripted run.
    std::_Exit(status);
}
