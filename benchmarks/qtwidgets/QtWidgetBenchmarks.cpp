// The widget library and the editor's item models beside plain Qt, in the same
// run and in turn, on the editor test host's offscreen application:
// - every control the framework's style draws, rendered 10^4 times through the
//   style beside the same control under Qt's Fusion style;
// - the entity outliner model and the asset browser model at 10^3 to 10^5 rows
//   beside a QStandardItemModel holding the same rows: building them, and a
//   full walk of the display data;
// - 10^3 to 10^5 lines appended to the log panel's tabs beside
//   QPlainTextEdit::appendPlainText.
// Every part checks that ours and the peer ended with the same rows (or drew
// something); the program exits non-zero if not, or if the framework reported
// an assertion or an error on the way.
//
// Usage: QtWidgetBenchmarks [--largest <rows>] [--draws <count>] [--rounds <count>] [style] [outliner] [assets] [log]
// (every part when none is named; smaller figures serve a profiler).

#include "QtWidgetBenchmarks.h"

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

int main(int argc, char** argv)
{
    using namespace VqBenchmark;
    QtWidgets::Scale scale;
    std::set<std::string> parts;
    for (int arg = 1; arg < argc; ++arg)
    {
        const std::string word = argv[arg];
        int* figure = word == "--largest" ? &scale.m_largest : word == "--draws" ? &scale.m_draws : word == "--rounds" ? &scale.m_rounds : nullptr;
        const bool part = word == "style" || word == "outliner" || word == "assets" || word == "log";
        if (figure && arg + 1 < argc && std::atoi(argv[arg + 1]) > 0)
        {
            *figure = std::atoi(argv[++arg]);
        }
        else if (part)
        {
            parts.insert(word);
        }
        else
        {
            std::fprintf(stderr, "usage: %s [--largest <rows>] [--draws <count>] [--rounds <count>] [style] [outliner] [assets] [log]\n", argv[0]);
            return EXIT_FAILURE;
        }
    }
    const auto wanted = [&parts](const char* part) { return parts.empty() || parts.count(part) != 0; };

    VqTest::RecordingTrace trace;
    VqTest::EditorApplication();
    bool same = true;
    if (wanted("style"))
    {
        std::vector<PairedRow> rows;
        same = QtWidgets::TimeStyleDrawing(scale, rows) && same;
        PrintTable("Drawing each styled control " + std::to_string(scale.m_draws) + " times (median ms of runs in turn)", { "ours", "Fusion" }, rows);
    }
    if (wanted("outliner"))
    {
        std::vector<PairedRow> rows;
        same = QtWidgets::TimeOutlinerModel(scale, rows) && same;
        PrintTable("Entity outliner model (median ms of runs in turn)", { "ours", "QStandardItemModel" }, rows);
    }
    if (wanted("assets"))
    {
        std::vector<PairedRow> rows;
        same = QtWidgets::TimeAssetBrowserModel(scale, rows) && same;
        PrintTable("Asset browser model (median ms of runs in turn)", { "ours", "QStandardItemModel" }, rows);
    }
    if (wanted("log"))
    {
        std::vector<PairedRow> rows;
        same = QtWidgets::TimeLogPanel(scale, rows) && same;
        PrintTable("Appending log lines (median ms of runs in turn)", { "ours", "QPlainTextEdit" }, rows);
    }

    bool reported = false;
    for (const VqTest::RecordingTrace::Report& report : trace.Reports())
    {
        if (report.m_kind == "assert" || report.m_kind == "error")
        {
            std::fprintf(stderr, "%s: %s %s\n", report.m_kind.c_str(), report.m_window.c_str(), report.m_message.c_str());
            reported = true;
        }
    }
    if (!VqTest::EndEditorApplication())
    {
        std::fprintf(stderr, "Qt animations still ran five seconds after the last benchmark\n");
        return EXIT_FAILURE;
    }
    return same && !reported ? EXIT_SUCCESS : EXIT_FAILURE;
}
