/*
 * Writes a compiled frame graph out for a reader: counts and listings go to the log, and three
 * Graphviz files go to the Logs folder. Log decides by verbosity how far to go, and only its
 * detailed level reaches DumpGraphVis. The dump builds each graph as text through Append and
 * Quoted, then hands the finished body to WriteGraph. The graph is only read, and nothing is kept
 * between calls.
 */
#include <Lumora/RHI/FrameGraphLogger.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace VQ::RHI
{
    namespace
    {
        // Both tables are indexed by the numeric value of HardwareQueueClass, so their order must
        // follow that enum. The loops bounded by 3 below rely on the same size.
        const char* const QueueNames[] = { "Graphics", "Compute", "Copy" };
        const char* const QueueColors[] = { "steelblue3", "darkolivegreen3", "darkorange1" };

        const char* ColorOf(const Scope& scope)
        {
            const size_t queueClass = size_t(scope.GetHardwareQueueClass());
            // A class outside the tables takes the first colour instead of reading past the end: a
            // value of 3 gives steelblue3.
            return queueClass < 3 ? QueueColors[queueClass] : QueueColors[0];
        }

        // Appends printf-style text of any length by formatting twice, once to measure and once to
        // write. No argument may point into text itself, because the resize can move its buffer
        // before the second pass reads the arguments.
        void Append(std::string& text, const char* format, ...)
        {
            va_list args;
            va_start(args, format);
            va_list measure;
            // The measuring pass uses up the list it is given, so it works on a copy and args
            // stays fresh for the writing pass.
            va_copy(measure, args);
            const int length = std::vsnprintf(nullptr, 0, format, measure);
            va_end(measure);
            // Zero means there is nothing to add and a negative length is a formatting error; both
            // leave text as it was.
            if (length > 0)
            {
                const size_t start = text.size();
                // The extra character is room for the terminator vsnprintf writes, and the last
                // resize cuts it off again. With "ab" in text and "xyz" to add, the size goes from
                // 2 to 6 and ends at 5.
                text.resize(start + size_t(length) + 1);
                std::vsnprintf(text.data() + start, size_t(length) + 1, format, args);
                text.resize(start + size_t(length));
            }
            va_end(args);
        }

        //! A name as the inside of a quoted Graphviz string: a quote or a backslash in a scope or attachment id
        //! (outside text) would otherwise end the string early or swallow its closing quote.
        std::string Quoted(const VQ::Name& name)
        {
            std::string text;
            for (const char c : name.GetStringView())
            {
                // The escape goes in front of the character, so the id a"b comes out as a\"b.
                if (c == '"' || c == '\\')
                {
                    text += '\\';
                }
                text += c;
            }
            return text;
        }

        void WriteGraph(const char* path, const std::string& body)
        {
            // The working directory is not the program's: opening a FIFO that stands at the path waits for a
            // reader, which would stop the frame thread for good, and a folder or a device there is no graph file.
            std::error_code statusError;
            // The error_code overload reports a failure instead of throwing. A path with nothing
            // there yet does not count as existing, so it passes the check below and the open call
            // gets to create the file.
            const std::filesystem::file_status status = std::filesystem::status(path, statusError);
            if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
            {
                VQ_Warning("FrameGraph", false, "The frame graph is not written to '%s': it is not a regular file.", path);
                return;
            }
            const std::string text = "digraph {\nrankdir=LR;\n" + body + "}\n";
            VQ::IO::SystemFile file;
            if (file.Open(path, VQ::IO::SystemFile::OpenWriteOnly | VQ::IO::SystemFile::OpenCreate))
            {
                file.Write(text.data(), text.size());
                file.Close();
            }
        }

        // Lists each scope's node under its queue class, as the common start of two of the graphs.
        // Callers append their edges after it: Graphviz gives node defaults to nodes named later,
        // so a node first met in an edge would miss its queue's colour.
        std::string QueueSubgraphs(const FrameGraph& frameGraph)
        {
            std::string text;
            for (size_t queueClass = 0; queueClass < 3; ++queueClass)
            {
                Append(text, "\tsubgraph %s {\n", QueueNames[queueClass]);
                Append(text, "\t\tnode[style=filled, color=%s]\n", QueueColors[queueClass]);
                text += "\tstyle=filled;\n";
                for (const Scope* scope : frameGraph.GetScopes())
                {
                    if (size_t(scope->GetHardwareQueueClass()) == queueClass)
                    {
                        Append(text, "\t\t\"%s\"\n", Quoted(scope->GetId()).c_str());
                    }
                }
                text += "\t}\n";
            }
            return text;
        }
    } // namespace

    // FrameScheduler::Compile calls this once the compiler has succeeded and before the executer
    // begins, so the scope order, consumers and attachment uses read here are those of the
    // compiled graph.
    void FrameGraphLogger::Log(const FrameGraph& frameGraph, FrameSchedulerLogVerbosity verbosity)
    {
        if (verbosity == FrameSchedulerLogVerbosity::None)
        {
            return;
        }
        const FrameGraphAttachmentDatabase& database = frameGraph.GetAttachmentDatabase();
        // Counts uses rather than attachments: one attachment used by two scopes adds to the sum
        // in both, while the total taken from the database lists it once.
        size_t scopeAttachmentCount = 0;
        for (const Scope* scope : frameGraph.GetScopes())
        {
            scopeAttachmentCount += scope->GetAttachments().size();
        }
        VQ_Printf("FrameGraph", "==============================================\n");
        VQ_Printf("FrameGraph", "FrameGraph Log\n");
        VQ_Printf("FrameGraph", "\tScope Count: %d\n", int(frameGraph.GetScopes().size()));
        VQ_Printf("FrameGraph", "\tAttachment Counts:\n");
        VQ_Printf("FrameGraph", "\t\tTotal: %d\n", int(database.GetAttachments().size()));
        VQ_Printf("FrameGraph", "\t\tTransient Images: %d\n", int(database.GetTransientImageAttachments().size()));
        VQ_Printf("FrameGraph", "\t\tTransient Buffers: %d\n", int(database.GetTransientBufferAttachments().size()));
        VQ_Printf("FrameGraph", "\t\tImported Images: %d\n", int(database.GetImportedImageAttachments().size()));
        VQ_Printf("FrameGraph", "\t\tImported Buffers: %d\n", int(database.GetImportedBufferAttachments().size()));
        VQ_Printf("FrameGraph", "\t\tImported Swapchains: %d\n", int(database.GetSwapChainAttachments().size()));
        VQ_Printf("FrameGraph", "\tScope Attachment Count: %d\n", int(scopeAttachmentCount));
        if (verbosity != FrameSchedulerLogVerbosity::Detailed)
        {
            return;
        }

        // Without an RHI system the count is zero: attachments are still listed by name, but
        // without their scopes and usages.
        const int deviceCount = RHISystemInterface::Get() != nullptr ? RHISystemInterface::Get()->GetDeviceCount() : 0;
        VQ_Printf("FrameGraph", "Attachments:\n");
        for (const FrameAttachment* attachment : database.GetAttachments())
        {
            VQ_Printf("FrameGraph", "\t[Attachment]:\t%s\n", attachment->GetId().GetCStr());
            for (int deviceIndex = 0; deviceIndex < deviceCount; ++deviceIndex)
            {
                const Scope* first = attachment->GetFirstScope(deviceIndex);
                // No first scope means the attachment has no use on this device, so there is
                // nothing to print for it.
                if (first == nullptr)
                {
                    continue;
                }
                const Scope* last = attachment->GetLastScope(deviceIndex);
                VQ_Printf("FrameGraph", "\t[Attachment]:\t[Device %d]\tFirst Scope: %s\n", deviceIndex, first->GetId().GetCStr());
                VQ_Printf("FrameGraph", "\t[Attachment]:\t[Device %d]\tLast Scope: %s\n\n", deviceIndex,
                    last != nullptr ? last->GetId().GetCStr() : "");
                // The uses form a linked chain for each device, followed from its first entry
                // until GetNext gives null.
                for (const ScopeAttachment* use = attachment->GetFirstScopeAttachment(deviceIndex); use != nullptr; use = use->GetNext())
                {
                    VQ_Printf("FrameGraph", "\t\t\t[Usage]:\t%s\n", use->GetTypeName());
                    VQ_Printf("FrameGraph", "\t\t\t[Scope]:\t%s\n\n", use->GetScope().GetId().GetCStr());
                }
            }
        }

        VQ_Printf("FrameGraph", "Scopes:\n");
        for (const Scope* scope : frameGraph.GetScopes())
        {
            VQ_Printf("FrameGraph", "\t[Scope]: %s\n", scope->GetId().GetCStr());
            const VQStd::vector<Scope*>& consumers = frameGraph.GetConsumers(*scope);
            if (!consumers.empty())
            {
                VQ_Printf("FrameGraph", "\t\t[Dependents]:\n");
                for (const Scope* consumer : consumers)
                {
                    VQ_Printf("FrameGraph", "\t\t\t[%s]\n", consumer->GetId().GetCStr());
                }
                VQ_Printf("FrameGraph", "\n");
            }
            VQ_Printf("FrameGraph", "\t\t[Estimated Item Count]: %d\n\n", int(scope->GetEstimatedItemCount()));
            // Generic over the list type, so that one body serves both images and buffers. An
            // empty list prints no heading either.
            const auto printUses = [](const char* heading, const auto& uses)
            {
                if (uses.empty())
                {
                    return;
                }
                VQ_Printf("FrameGraph", "%s", heading);
                for (const ScopeAttachment* use : uses)
                {
                    VQ_Printf("FrameGraph", "\t\t\t[Name: %s][Type: %s]\n", use->GetFrameAttachment().GetId().GetCStr(), use->GetTypeName());
                }
                VQ_Printf("FrameGraph", "\n");
            };
            printUses("\t\t[Images]:\n", scope->GetImageAttachments());
            printUses("\t\t[Buffers]:\n", scope->GetBufferAttachments());
        }
        DumpGraphVis(frameGraph);
    }

    // Writes three views of one graph: every dependency together with the attachment uses, one
    // consumer per queue, and the plain scope order. The paths are fixed, so each dump goes to the
    // same files.
    void FrameGraphLogger::DumpGraphVis(const FrameGraph& frameGraph)
    {
        const FrameGraphAttachmentDatabase& database = frameGraph.GetAttachmentDatabase();
        const VQStd::vector<Scope*>& scopes = frameGraph.GetScopes();

        std::string raw;
        for (const Scope* scope : scopes)
        {
            Append(raw, "\t\"%s\" [shape=rectangle, style=filled, color=%s];\n", Quoted(scope->GetId()).c_str(), ColorOf(*scope));
        }
        for (const Scope* scope : scopes)
        {
            for (const Scope* consumer : frameGraph.GetConsumers(*scope))
            {
                // The colour list splits the edge in half, from the producer's queue colour to the
                // consumer's: graphics to compute gives "steelblue3:darkolivegreen3;0.5". The
                // attribute bracket stays open here, so that the dotted style can be added before
                // it is closed.
                Append(raw, "\t\"%s\" -> \"%s\" [color=\"%s:%s;0.5\", penwidth=3.0", Quoted(scope->GetId()).c_str(), Quoted(consumer->GetId()).c_str(),
                    ColorOf(*scope), ColorOf(*consumer));
                if (scope->GetHardwareQueueClass() != consumer->GetHardwareQueueClass())
                {
                    raw += ", style=dotted";
                }
                raw += "];\n";
            }
        }
        for (const FrameAttachment* attachment : database.GetAttachments())
        {
            // The underscore keeps attachment nodes apart from scope nodes: a scope and an
            // attachment both called Shadow become "Shadow" and "_Shadow" instead of merging into
            // one node.
            Append(raw, "\t\"_%s\" [shape=oval, color=indigo, fontcolor=indigo];\n", Quoted(attachment->GetId()).c_str());
        }
        for (const ScopeAttachment* use : database.GetScopeAttachments())
        {
            // Held in a named string because attachmentId points into it for the rest of the loop
            // body; a temporary would be gone after this statement.
            const std::string attachmentIdText = Quoted(use->GetFrameAttachment().GetId());
            const char* attachmentId = attachmentIdText.c_str();
            const ScopeAttachment* previous = use->GetPrevious();
            // The first use is drawn from the attachment's oval, and each later one from the scope
            // of the use before it. Depth used by Shadow and then Opaque gives "_Depth" to
            // "Shadow", then "Shadow" to "Opaque".
            if (previous == nullptr)
            {
                Append(raw, "\t\"_%s\" -> \"%s\" [style=filled, color=indigo, fontcolor=indigo, label=\"[%s]: %s\"];\n", attachmentId,
                    Quoted(use->GetScope().GetId()).c_str(), attachmentId, use->GetTypeName());
                continue;
            }
            std::string label;
            // The attachment id is already escaped here, so the label goes between quotes as it
            // is; escaping it again would show the backslashes.
            Append(label, "[%s]: [%s] -> [%s]", attachmentId, previous->GetTypeName(), use->GetTypeName());
            Append(raw, "\t\"%s\" -> \"%s\" [color=indigo, label=\"%s\", fontcolor=indigo", Quoted(previous->GetScope().GetId()).c_str(),
                Quoted(use->GetScope().GetId()).c_str(), label.c_str());
            if (previous->GetScope().GetHardwareQueueClass() != use->GetScope().GetHardwareQueueClass())
            {
                raw += ", style=dotted";
            }
            raw += "];\n";
        }
        WriteGraph("Logs/FrameSchedulerGraphRaw.gv", raw);

        std::string queues = QueueSubgraphs(frameGraph);
        // Asks for one consumer per queue class, so a scope has at most three edges here, where
        // the raw graph draws all its consumers.
        for (const Scope* scope : scopes)
        {
            for (size_t queueClass = 0; queueClass < 3; ++queueClass)
            {
                const Scope* consumer = scope->GetConsumerByQueue(HardwareQueueClass(queueClass));
                if (consumer == nullptr)
                {
                    continue;
                }
                Append(queues, "\t\"%s\" -> \"%s\"", Quoted(scope->GetId()).c_str(), Quoted(consumer->GetId()).c_str());
                // The consumer was looked up by queueClass, so a difference from the scope's own
                // class marks an edge that crosses queues.
                if (HardwareQueueClass(queueClass) != scope->GetHardwareQueueClass())
                {
                    queues += "[style=dotted, color=blue]";
                }
                queues += ";\n";
            }
        }
        WriteGraph("Logs/FrameSchedulerGraph.gv", queues);

        // Built afresh because queues already carries the edges of the previous graph.
        std::string flat = QueueSubgraphs(frameGraph);
        // Starts at 1 to pair each scope with the one before it: three scopes give two edges, and
        // none or one gives no edge.
        for (size_t index = 1; index < scopes.size(); ++index)
        {
            Append(flat, "\t\"%s\" -> \"%s\"\n;", Quoted(scopes[index - 1]->GetId()).c_str(), Quoted(scopes[index]->GetId()).c_str());
        }
        WriteGraph("Logs/FrameSchedulerGraphFlat.gv", flat);
    }
} // namespace VQ::RHI
