// Lines appended to the log panels' trace tabs beside QPlainTextEdit's
// appendPlainText, at 10^3, 10^4 and 10^5 lines, every widget shown at the
// same size and following the newest line:
// - the styled log panel's tab: each trace message queued, then the tab's
//   drain (one model insertion per line) and the view's layout;
// - the trace log panel's tab, which keeps the latest 2000 lines: the same,
//   with the system tick it waits for, beside a text edit limited to 2000
//   blocks.

#include "QtWidgetBenchmarks.h"

#include <VqToolsFramework/UI/Logging/LogDataModels.h>
#include <VqToolsFramework/UI/Logging/LogTableModel.h>
#include <VqToolsFramework/UI/Logging/StyledLogPanel.h>
#include <VqToolsFramework/UI/Logging/TracePrintFLogPanel.h>

#include <VqCore/Component/TickBus.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace LogPanelBenchmarks
{
    using VqToolsFramework::LogPanel::TabSettings;

    std::vector<std::string> Messages(int count)
    {
        std::vector<std::string> messages;
        messages.reserve(count);
        for (int line = 0; line < count; ++line)
        {
            messages.push_back("Loaded asset " + std::to_string(line) + " from /engine/Assets/f" + std::to_string(line / 30) + "/a" +
                               std::to_string(line) + ".png in " + std::to_string(line % 97) + " ms");
        }
        return messages;
    }

    // Converts the messages before any run, so that the text edits' times hold no conversion from
    // std::string.
    std::vector<QString> Texts(const std::vector<std::string>& messages)
    {
        std::vector<QString> texts;
        texts.reserve(messages.size());
        for (const std::string& message : messages)
        {
            texts.push_back(QString::fromStdString(message));
        }
        return texts;
    }

    // Handling the pending events here gets the show and resize work done before the first
    // measurement instead of during it.
    void Show(QWidget& widget)
    {
        widget.resize(640, 400);
        widget.show();
        QCoreApplication::processEvents();
    }

    void Append(QPlainTextEdit& edit, const std::vector<QString>& texts)
    {
        for (const QString& text : texts)
        {
            edit.appendPlainText(text);
        }
        // Handles the events the appends posted, so layout and repainting they cause count towards
        // this run and do not spill into the next.
        QCoreApplication::processEvents();
    }

    // A cleared edit still has one empty block, which the first appended line fills. So 1,000
    // lines give 1,000 blocks, not 1,001.
    void Clear(QPlainTextEdit& edit)
    {
        edit.clear();
        QCoreApplication::processEvents();
    }
} // namespace LogPanelBenchmarks

namespace VqBenchmark::QtWidgets
{
    // The four widgets live through all sizes, so each comparison clears its own pair before a
    // run. A wrong row count makes the result false, but the remaining sizes are still measured
    // and their rows added.
    bool TimeLogPanel(const Scale& scale, std::vector<PairedRow>& rows)
    {
        using namespace LogPanelBenchmarks;
        using namespace VqToolsFramework::LogPanel;
        const TabSettings settings("Log", "", "");
        StyledTracePrintFLogTab styledTab(settings);
        VQTracePrintFLogTab traceTab(nullptr, settings);
        QPlainTextEdit edit;
        QPlainTextEdit limitedEdit;
        // The edit drops its oldest blocks beyond this limit; taking the limit from the trace
        // tab's model keeps both sides holding equally many lines.
        limitedEdit.setMaximumBlockCount(RingBufferLogDataModel::Capacity);
        // The list type is spelled out because the pointers have different types, from which a
        // plain braced list could not deduce one.
        for (QWidget* widget : std::initializer_list<QWidget*>{ &styledTab, &traceTab, &edit, &limitedEdit })
        {
            Show(*widget);
        }
        bool same = true;
        for (const int size : scale.Sizes())
        {
            const int rounds = scale.Rounds(size);
            const std::vector<std::string> messages = Messages(size);
            const std::vector<QString> texts = Texts(messages);

            // Empties both sides; without it lines of earlier runs would pile up and the counts
            // below would exceed the size.
            const auto clearStyled = [&]
            {
                styledTab.Clear();
                Clear(edit);
            };
            const auto styled = [&]
            {
                for (const std::string& message : messages)
                {
                    styledTab.OnPrintf("Assets", message.c_str());
                }
                // Called directly so that the queued messages reach the model within this run. The
                // event handling after it matches the one that ends Append.
                styledTab.DrainMessages();
                QCoreApplication::processEvents();
            };
            const auto plain = [&] { Append(edit, texts); };
            rows.push_back(TimeInTurn("styled log tab", size, rounds, clearStyled, { styled, plain }));
            // Leaves each side holding exactly one batch, whatever the timed rounds left behind:
            // this clears both and fills the tab, then plain() fills the edit.
            RunOnceMore(clearStyled, styled);
            plain();
            const int styledRows = styledTab.model()->rowCount();
            if (styledRows != size || edit.blockCount() != size)
            {
                std::fprintf(stderr, "at %d lines the styled tab holds %d rows, the text edit %d blocks\n", size, styledRows, edit.blockCount());
                same = false;
            }

            const auto clearTrace = [&]
            {
                traceTab.Clear();
                Clear(limitedEdit);
            };
            const auto trace = [&]
            {
                for (const std::string& message : messages)
                {
                    traceTab.OnPrintf("Assets", message.c_str());
                }
                // What the system tick does after a burst: the queued requests connect the tab, its tick schedules a drain.
                VQ::SystemTickBus::ExecuteQueuedEvents();
                // Must follow the queued requests: until they have connected the tab, a broadcast
                // would not reach it.
                VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
                traceTab.DrainMessages();
                QCoreApplication::processEvents();
            };
            const auto limited = [&] { Append(limitedEdit, texts); };
            // The 2000 in the label is plain text and does not follow Capacity if that changes.
            rows.push_back(TimeInTurn("trace log tab (keeps 2000)", size, rounds, clearTrace, { trace, limited }));
            RunOnceMore(clearTrace, trace);
            limited();
            // With a capacity of 2,000, a run of 1,000 lines keeps them all, while 10,000 lines
            // keep 2,000.
            const int kept = std::min(size, RingBufferLogDataModel::Capacity);
            const int traceRows = traceTab.GetModel()->rowCount();
            if (traceRows != kept || limitedEdit.blockCount() != kept)
            {
                std::fprintf(stderr, "at %d lines the trace tab holds %d rows, the limited text edit %d blocks\n", size, traceRows,
                             limitedEdit.blockCount());
                same = false;
            }
        }
        return same;
    }
} // namespace VqBenchmark::QtWidgets
