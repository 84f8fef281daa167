/*
 * Compares two values and records their differences as a forward patch that turns the first into
 * the second and an inverse patch that undoes it. The walk is breadth-first over a queue:
 * comparing a pair may record a replacement, record added and removed members or elements, and
 * queue the child pairs found on both sides. Each change enters both patches through one helper,
 * so they stay step-for-step opposites. The queue refers into the two values, which must stay
 * unchanged until the walk ends.
 */
#include <VqCore/DOM/DomDeltaPatch.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Name/NameHash.h>

#include <deque>
#include <functional>
#include <unordered_set>

namespace VQ::Dom
{
    namespace
    {
        // Good for one run, since Run moves the result out. The parameters are kept by reference
        // and must outlive it.
        class DeltaGenerator
        {
        public:
            explicit DeltaGenerator(const DeltaPatchGenerationParameters& params)
                : m_params(params)
            {
            }

            DeltaPatchResult Run(const Value& before, const Value& after)
            {
                Enqueue(Path(), before, after);
                while (!m_pending.empty())
                {
                    // The front entry is passed by reference while the call may append more; a
                    // deque keeps references to its elements valid under push_back, and the entry
                    // is popped only after the call.
                    CompareValues(m_pending.front().m_path, m_pending.front().m_before, m_pending.front().m_after);
                    m_pending.pop_front();
                }
                return std::move(m_result);
            }

        private:
            struct PendingComparison
            {
                Path m_path;
                const Value& m_before;
                const Value& m_after;
            };

            void Enqueue(const Path& path, const Value& before, const Value& after) { m_pending.push_back({ path, before, after }); }

            void AddChange(PatchOperation forward, PatchOperation inverse)
            {
                m_result.m_forwardPatch.PushBack(std::move(forward));
                // The inverse goes to the front so that undoing runs last change first: forward
                // steps A, B give undo B, undo A.
                m_result.m_inversePatch.PushFront(std::move(inverse));
            }

            void Replace(const Path& path, const Value& before, const Value& after)
            {
                AddChange(PatchOperation::ReplaceOperation(path, after), PatchOperation::ReplaceOperation(path, before));
            }

            void CompareValues(const Path& path, const Value& before, const Value& after)
            {
                if (before.GetType() != after.GetType())
                {
                    Replace(path, before, after);
                    return;
                }
                if (before == after)
                {
                    return;
                }
                switch (before.GetType())
                {
                case Type::Node:
                    if (before.GetNodeName() != after.GetNodeName())
                    {
                        Replace(path, before, after);
                    }
                    // A node whose children are replaced whole is replaced with its properties: changes to the
                    // properties recorded beside it would be undone a second time by the inverse patch.
                    else if (!ReplacesWholeArray(path, before, after))
                    {
                        CompareObjects(path, before, after);
                        CompareElements(path, before, after);
                    }
                    break;
                case Type::Array:
                    CompareArrays(path, before, after);
                    break;
                case Type::Object:
                    CompareObjects(path, before, after);
                    break;
                default:
                    // The remaining types are not descended into: a difference replaces the value
                    // as a unit.
                    Replace(path, before, after);
                    break;
                }
            }

            void CompareObjects(const Path& path, const Value& before, const Value& after)
            {
                // One set serves all calls; members are queued rather than compared recursively,
                // so no nested call can clear it midway.
                m_keys.clear();
                for (const auto& [key, value] : after.GetObject())
                {
                    m_keys.insert(key);
                    const Path keyPath = path / key;
                    const auto found = before.FindMember(key);
                    if (found == before.MemberEnd())
                    {
                        AddChange(PatchOperation::AddOperation(keyPath, value), PatchOperation::RemoveOperation(keyPath));
                    }
                    else
                    {
                        Enqueue(keyPath, found->second, value);
                    }
                }
                for (const auto& [key, value] : before.GetObject())
                {
                    if (m_keys.find(key) == m_keys.end())
                    {
                        const Path keyPath = path / key;
                        AddChange(PatchOperation::RemoveOperation(keyPath), PatchOperation::AddOperation(keyPath, value));
                    }
                }
            }

            // Returns true once it has recorded a replacement of the whole value at path; the
            // caller must then add no finer changes below it. Only positions both sides have are
            // counted, so a change in length alone never triggers it. With a threshold of 3 and
            // differences at 0, 2 and 5, the scan stops at 5 and replaces; a threshold of 0 acts
            // like 1.
            bool ReplacesWholeArray(const Path& path, const Value& before, const Value& after)
            {
                const auto& beforeElements = before.GetArray();
                const auto& afterElements = after.GetArray();
                const size_t shared = std::min(beforeElements.size(), afterElements.size());
                // The largest u64 turns whole replacement off. The callback is asked only if one
                // is set and the arrays overlap; it can veto a replacement but not force one.
                if (m_params.m_replaceThreshold == std::numeric_limits<u64>::max() || shared == 0 ||
                    (m_params.m_allowArrayReplacement && !m_params.m_allowArrayReplacement(before, after)))
                {
                    return false;
                }
                u64 differing = 0;
                for (size_t index = 0; index < shared; ++index)
                {
                    if (!Utils::DeepCompareIsEqual(beforeElements[index], afterElements[index]) && ++differing >= m_params.m_replaceThreshold)
                    {
                        Replace(path, before, after);
                        return true;
                    }
                }
                return false;
            }

            void CompareArrays(const Path& path, const Value& before, const Value& after)
            {
                if (!ReplacesWholeArray(path, before, after))
                {
                    CompareElements(path, before, after);
                }
            }

            //! Element by element, once the array is not replaced whole.
            void CompareElements(const Path& path, const Value& before, const Value& after)
            {
                const auto& beforeElements = before.GetArray();
                const auto& afterElements = after.GetArray();
                const size_t beforeCount = beforeElements.size();
                const size_t afterCount = afterElements.size();
                for (size_t index = 0; index < afterCount; ++index)
                {
                    if (index < beforeCount)
                    {
                        // Handled after the tail changes below are recorded. Those touch only
                        // indexes from the shared length up, so the queued index still names the
                        // same element when its own changes apply.
                        Enqueue(path / static_cast<u64>(index), beforeElements[index], afterElements[index]);
                        continue;
                    }
                    Path addPath = path;
                    if (m_params.m_generateDenormalizedPaths)
                    {
                        addPath /= static_cast<u64>(index);
                    }
                    else
                    {
                        PathEntry end;
                        end.SetEndOfArray();
                        addPath /= end;
                    }
                    // The inverse needs the real index even when the forward path uses the end
                    // marker. Going from 2 to 4 elements adds at 2 and 3, and the inverse removes
                    // 3, then 2.
                    AddChange(PatchOperation::AddOperation(addPath, afterElements[index]),
                              PatchOperation::RemoveOperation(path / static_cast<u64>(index)));
                }
                // Removing from the back keeps the remaining indexes valid: from 5 elements to 3,
                // indexes 4 and 3 go, and the inverse adds 3, then 4. Using index - 1 lets the
                // unsigned loop end at zero when after is empty.
                for (size_t index = beforeCount; index > afterCount; --index)
                {
                    const Path removePath = path / static_cast<u64>(index - 1);
                    AddChange(PatchOperation::RemoveOperation(removePath), PatchOperation::AddOperation(removePath, beforeElements[index - 1]));
                }
            }

            const DeltaPatchGenerationParameters& m_params;
            DeltaPatchResult m_result;
            std::deque<PendingComparison> m_pending;
            // The keys themselves: a hash names one text only within its dictionary, and keys of two
            // dictionaries sharing one would hide a removed key.
            std::unordered_set<Name, NameHash> m_keys;
        };
    } // namespace

    DeltaPatchResult GenerateHierarchicalDeltaPatch(const Value& before, const Value& after, const DeltaPatchGenerationParameters& params)
    {
        return DeltaGenerator(params).Run(before, after);
    }
} // namespace VQ::Dom
