/*
 * Records which files set which registry keys, newest first, in a tree whose nodes follow the
 * segments of the JSON pointer. The constructor turns on notifications for merges and registers a
 * handler; from then on a notified change goes to AddOrigin, which takes a snapshot of the value,
 * stores it and fills in parents that have no history yet. FindLastOrigin and VisitOrigins read
 * the tree without changing it. The filter and the visitor may call back into the tracker, so no
 * pointer into the tree is held while they run.
 */
#include <VqCore/Settings/SettingsRegistryOriginTracker.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include <algorithm>
#include <cctype>
#include <functional>

namespace VQ
{
    namespace
    {
        // Merged values are compared as JSON text, where layout must not count: {"a": 1} equals
        // {"a":1}.
        bool EqualIgnoringSpaces(VQStd::string_view left, VQStd::string_view right)
        {
            auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
            size_t l = 0;
            size_t r = 0;
            while (true)
            {
                while (l < left.size() && isSpace(left[l]))
                {
                    ++l;
                }
                while (r < right.size() && isSpace(right[r]))
                {
                    ++r;
                }
                // Both sides have skipped their spaces here, so "1 " and "1" are both at their end
                // and equal, while "1" and "12" leave a character over on the right.
                if (l == left.size() || r == right.size())
                {
                    return l == left.size() && r == right.size();
                }
                if (left[l++] != right[r++])
                {
                    return false;
                }
            }
        }

        //! The segments of a JSON pointer, escapes left as they are: they never contain a '/'.
        VQStd::vector<VQStd::string_view> KeySegments(VQStd::string_view key)
        {
            // "/a/b" gives "a" and "b". The empty key gives no segments, which is how it names the
            // root of the tree, and "/" gives one empty segment. The views point into the key,
            // which must outlive them.
            VQStd::vector<VQStd::string_view> segments;
            while (!key.empty())
            {
                key.remove_prefix(key.front() == '/' ? 1 : 0);
                const size_t end = key.find('/');
                segments.push_back(key.substr(0, end));
                key = end == VQStd::string_view::npos ? VQStd::string_view{} : key.substr(end);
            }
            return segments;
        }

        // "/a/b" becomes "/a", and "/a" becomes the empty root key. Each step shortens a non-empty
        // key, which is what ends the upward loops in AddOrigin and FindLastOrigin.
        VQStd::string_view ParentKey(VQStd::string_view key)
        {
            const size_t slash = key.rfind('/');
            return slash == VQStd::string_view::npos ? VQStd::string_view{} : key.substr(0, slash);
        }

        bool SamePath(const IO::Path& left, IO::PathView right)
        {
            return left.Compare(right) == 0;
        }
    } // namespace

    bool SettingsRegistryOriginTracker::SettingsRegistryOrigin::operator==(const SettingsRegistryOrigin& other) const
    {
        if (m_originPath.Compare(other.m_originPath) != 0 || m_settingsKey != other.m_settingsKey ||
            m_mergedValue.has_value() != other.m_mergedValue.has_value())
        {
            return false;
        }
        return !m_mergedValue.has_value() || EqualIgnoringSpaces(*m_mergedValue, *other.m_mergedValue);
    }

    void SettingsRegistryOriginTracker::SettingsNotificationHandler::operator()(const SettingsRegistryInterface::NotifyEventArgs& notifyArgs)
    {
        m_originTracker.AddOrigin(notifyArgs.m_jsonKeyPath, IO::PathView(notifyArgs.m_mergeFilePath.Native(), IO::PosixPathSeparator));
    }

    SettingsRegistryOriginTracker::SettingsRegistryOriginTracker(SettingsRegistryInterface& registry)
        : m_settingsRegistry(registry)
    {
        m_settingsRegistry.SetNotifyForMergeOperations(true);
        // The handler refers back to this object, so the tracker must stay at its address while
        // the handler is registered.
        m_notifyHandler = m_settingsRegistry.RegisterNotifier(SettingsNotificationHandler{ *this });
    }

    SettingsRegistryOriginTracker::~SettingsRegistryOriginTracker() = default;

    void SettingsRegistryOriginTracker::SetTrackingFilter(TrackingFilter filter)
    {
        m_trackingFilter = std::move(filter);
    }

    SettingsRegistryOriginTracker::OriginNode* SettingsRegistryOriginTracker::FindNode(VQStd::string_view key)
    {
        return const_cast<OriginNode*>(static_cast<const SettingsRegistryOriginTracker*>(this)->FindNode(key));
    }

    // Null means that the tree has no node for the key, and none is made. A node that is found may
    // still lack a history, as nodes are also made just to reach a deeper key.
    const SettingsRegistryOriginTracker::OriginNode* SettingsRegistryOriginTracker::FindNode(VQStd::string_view key) const
    {
        const OriginNode* node = &m_originTree;
        for (VQStd::string_view segment : KeySegments(key))
        {
            auto child = node->m_children.find(VQStd::string(segment));
            if (child == node->m_children.end())
            {
                return nullptr;
            }
            node = &child->second;
        }
        return node;
    }

    // Reads the registry as it is now, so the snapshot belongs to the moment of the change.
    // Containers are stored as a marker only, and a key that holds no value leaves m_mergedValue
    // unset.
    SettingsRegistryOriginTracker::SettingsRegistryOrigin SettingsRegistryOriginTracker::MakeOrigin(VQStd::string_view key, IO::PathView originPath)
    {
        SettingsRegistryOrigin origin;
        origin.m_originPath = IO::Path(originPath);
        origin.m_settingsKey = VQStd::string(key);
        const SettingsRegistryInterface::Type type = m_settingsRegistry.GetType(key).m_type;
        if (type == SettingsRegistryInterface::Type::Array)
        {
            origin.m_mergedValue = VQStd::string("<array>");
        }
        else if (type == SettingsRegistryInterface::Type::Object)
        {
            origin.m_mergedValue = VQStd::string("<object>");
        }
        else if (type != SettingsRegistryInterface::Type::NoType)
        {
            IO::ByteContainerStream::Container bytes;
            IO::ByteContainerStream stream(&bytes);
            const bool dumped = SettingsRegistryMergeUtils::DumpSettingsRegistryToStream(m_settingsRegistry, key, stream, {});
            VQ_Assert(dumped, "Failed to Dump SettingsRegistry at key \"%.*s\"", static_cast<int>(key.size()), key.data());
            origin.m_mergedValue = VQStd::string(bytes.begin(), bytes.end());
        }
        return origin;
    }

    void SettingsRegistryOriginTracker::AddOrigin(VQStd::string_view key, IO::PathView originPath)
    {
        // Takes out the older record of the same file for this key, so a file appears once per key
        // and moves to the front when it sets the key again. Records of child keys stay.
        RemoveOrigin(key, originPath, false);
        VQStd::string_view currentKey = key;
        while (true)
        {
            // Asked through a copy: the filter may set the tracker's filter again, its own included, while it runs.
            if (const TrackingFilter filter = m_trackingFilter; filter && !filter(currentKey))
            {
                // A refused key also ends the climb, so its parents get no record from this call.
                return;
            }
            SettingsRegistryOrigin origin = MakeOrigin(currentKey, originPath);
            OriginNode* node = &m_originTree;
            for (VQStd::string_view segment : KeySegments(currentKey))
            {
                // Makes the missing nodes on the way. They have no history yet, which is how the
                // climb below knows that a parent is still to be recorded.
                node = &node->m_children[VQStd::string(segment)];
            }
            if (!node->m_history)
            {
                node->m_history.emplace();
            }
            node->m_history->push_front(std::move(origin));

            if (currentKey.empty())
            {
                return;
            }
            currentKey = ParentKey(currentKey);
            const OriginNode* parent = FindNode(currentKey);
            // In an empty tree "/a/b/c" records itself, "/a/b", "/a" and the root. A following
            // "/a/b/d" records itself and stops at "/a/b", whose history exists already.
            if (parent != nullptr && parent->m_history)
            {
                return;
            }
        }
    }

    void SettingsRegistryOriginTracker::RemoveOrigin(VQStd::string_view key, IO::PathView originPath, bool removeChildren)
    {
        OriginNode* start = FindNode(key);
        if (start == nullptr)
        {
            return;
        }
        auto prune = [&originPath](OriginNode& node, bool isRoot)
        {
            if (!node.m_history)
            {
                return;
            }
            auto& history = *node.m_history;
            history.erase(std::remove_if(history.begin(), history.end(),
                              [&originPath](const SettingsRegistryOrigin& origin) { return SamePath(origin.m_originPath, originPath); }),
                history.end());
            // The history is dropped instead of being left empty, so that AddOrigin takes the key
            // as unrecorded and fills it again. Only the root keeps an empty list, which is why
            // FindLastOrigin also tests for entries.
            if (history.empty() && !isRoot)
            {
                node.m_history.reset();
            }
        };
        // Deepest first, so a key's children are pruned before the key itself.
        std::function<void(OriginNode&, bool)> visit = [&](OriginNode& node, bool isRoot)
        {
            if (removeChildren)
            {
                for (auto& [segment, child] : node.m_children)
                {
                    visit(child, false);
                }
            }
            prune(node, isRoot);
        };
        visit(*start, start == &m_originTree);
    }

    bool SettingsRegistryOriginTracker::FindLastOrigin(IO::Path& originPath, VQStd::string_view key) const
    {
        // A key without a record of its own takes the newest one of its nearest recorded ancestor:
        // asked for "/a/b/x" when only "/a" has a history, the path comes from "/a".
        VQStd::string_view currentKey = key;
        while (true)
        {
            const OriginNode* node = FindNode(currentKey);
            if (node != nullptr && node->m_history && !node->m_history->empty())
            {
                originPath = node->m_history->front().m_originPath;
                break;
            }
            if (currentKey.empty())
            {
                break;
            }
            currentKey = ParentKey(currentKey);
        }
        return !originPath.empty();
    }

    void SettingsRegistryOriginTracker::VisitOrigins(VQStd::string_view key, const OriginVisitor& visitor) const
    {
        const OriginNode* start = FindNode(key);
        if (start == nullptr)
        {
            return;
        }
        // The visitor may change the tree it is shown: write a key (which the notifier records
        // here), add origins or remove them. It is shown a copy of the histories as they were,
        // in the tree's order, parents first.
        VQStd::vector<OriginHistory> histories;
        std::function<void(const OriginNode&)> collect = [&](const OriginNode& node)
        {
            if (node.m_history)
            {
                histories.push_back(*node.m_history);
            }
            for (const auto& [segment, child] : node.m_children)
            {
                collect(child);
            }
        };
        collect(*start);
        for (const OriginHistory& history : histories)
        {
            for (const SettingsRegistryOrigin& origin : history)
            {
                // False skips only the older origins of this key; the histories of the keys after
                // it are still shown.
                if (!visitor(origin))
                {
                    break;
                }
            }
        }
    }
} // namespace VQ
