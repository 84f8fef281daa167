/*
 * Runs an editable list of comparison steps over asset lists. Compare takes the steps in order:
 * PopulateAssetFileInfo turns an input name into a list, one operation combines or filters it, and
 * the result goes into m_results under the step's output name, where a later step can pick it up.
 * That walk writes nothing to disk; SaveResults does so afterwards from m_results, which
 * GetDestructiveOverwriteFilePaths also reads, so both depend on an earlier Compare. KeyedAssets
 * gives the set operations lookup by asset id without losing list order. The editing methods
 * change only the steps, not results already stored.
 */
#include <VqToolsFramework/Asset/AssetFileInfoListComparison.h>

#include <VqToolsFramework/Asset/AssetFileRules.h>

#include <VqFramework/FileFunc/WildcardMatch.h>

#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/std/string/regex.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* Window = "AssetBundler";

        using Comparison = AssetFileInfoListComparison;

        //! Entries by asset id in the order their ids were first stored; storing an id again replaces its entry.
        class KeyedAssets
        {
        public:
            explicit KeyedAssets(const AssetFileInfoList& list)
            {
                for (const AssetFileInfo& info : list.m_fileInfoList)
                {
                    Store(info);
                }
            }
            void Store(const AssetFileInfo& info)
            {
                // The size taken here is the slot the entry will fill if the id is new. For a
                // known id emplace changes nothing and hands back the existing slot.
                const auto [found, inserted] = m_index.emplace(info.m_assetId, m_entries.size());
                if (inserted)
                {
                    m_entries.push_back(info);
                    m_present.push_back(true);
                }
                else
                {
                    // A repeated id keeps its first position but takes the newest data: storing
                    // A1, B1, A2 gives A2, B1. Setting the flag also brings back an id that was
                    // removed earlier.
                    m_entries[found->second] = info;
                    m_present[found->second] = true;
                }
            }
            // The pointer leads into m_entries, so use it before the next Store, which may
            // reallocate that vector. A removed id gives null, just like an id that was never
            // stored.
            const AssetFileInfo* Find(const VQ::Data::AssetId& id) const
            {
                const auto found = m_index.find(id);
                return found != m_index.end() && m_present[found->second] ? &m_entries[found->second] : nullptr;
            }
            void Remove(const VQ::Data::AssetId& id)
            {
                if (const auto found = m_index.find(id); found != m_index.end())
                {
                    // Only the flag is cleared. Erasing the entry would shift the later ones and
                    // leave their slots in m_index pointing at the wrong assets.
                    m_present[found->second] = false;
                }
            }
            AssetFileInfoList ToList() const
            {
                AssetFileInfoList list;
                for (std::size_t i = 0; i < m_entries.size(); ++i)
                {
                    if (m_present[i])
                    {
                        list.m_fileInfoList.push_back(m_entries[i]);
                    }
                }
                return list;
            }

        private:
            VQStd::vector<AssetFileInfo> m_entries;
            VQStd::vector<bool> m_present;
            VQStd::unordered_map<VQ::Data::AssetId, std::size_t> m_index;
        };

        bool HasRulesSuffix(const VQStd::string& path) { return VQ::StringFunc::EndsWith(path, Comparison::GetComparisonRulesFileExtension()); }

        bool LoadList(const VQStd::string& path, AssetFileInfoList& list)
        {
            return IsRegularFileOrNothing(path) && VQ::Utils::LoadObjectFromFileInPlace(
                path.c_str(), VQ::VqTypeInfo<AssetFileInfoList>::Uuid(), &list, VQ::EntityUtils::GetApplicationSerializeContext());
        }
    } // namespace

    // The quoted names are what rules files contain, and they need not match the members: m_output
    // is stored as "destinationPath". Renaming a member leaves existing files readable, while
    // changing a quoted name breaks the link to data saved under the old one.
    void AssetFileInfoListComparison::ComparisonData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ComparisonData>()
                ->Version(3)
                ->Field("comparisonType", &ComparisonData::m_comparisonType)
                ->Field("firstInput", &ComparisonData::m_firstInput)
                ->Field("secondInput", &ComparisonData::m_secondInput)
                ->Field("filePattern", &ComparisonData::m_filePattern)
                ->Field("filePatternType", &ComparisonData::m_filePatternType)
                ->Field("destinationPath", &ComparisonData::m_output)
                ->Field("intersectionCount", &ComparisonData::m_intersectionCount);
        }
    }

    // Registers the step type together with its owner, because the one field reflected here is a
    // vector of steps. m_results is not reflected, so a rules file holds the recipe and never its
    // results.
    void AssetFileInfoListComparison::Reflect(VQ::ReflectContext* context)
    {
        ComparisonData::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetFileInfoListComparison>()->Version(1)->Field(
                "ComparisonDataListType", &AssetFileInfoListComparison::m_comparisonDataList);
        }
    }

    // The checks run before the file is opened for writing, so a refused path leaves the file on
    // disk as it was. Each refusal reports its own reason.
    bool AssetFileInfoListComparison::Save(const VQStd::string& filePath) const
    {
        if (!HasRulesSuffix(filePath))
        {
            VQ_Error(Window, false, "Unable to save comparison file (%s). Invalid file extension, comparison files can only have (.%s) extension.\n",
                filePath.c_str(), GetComparisonRulesFileExtension());
            return false;
        }
        if (IsExistingReadOnlyFile(filePath))
        {
            VQ_Error(Window, false, "Unable to save comparison file (%s): file is marked Read-Only.\n", filePath.c_str());
            return false;
        }
        if (!IsRegularFileOrNothing(filePath))
        {
            VQ_Error(Window, false, "Unable to save comparison file (%s): it is not a regular file.\n", filePath.c_str());
            return false;
        }
        return VQ::Utils::SaveObjectToFile(filePath.c_str(), VQ::DataStream::StreamXml, this, VQ::VqTypeInfo<AssetFileInfoListComparison>::Uuid(),
            VQ::EntityUtils::GetApplicationSerializeContext());
    }

    // Failures come back as text for the caller to show, unlike Save, which reports them itself
    // and returns only a bool.
    VQ::Outcome<AssetFileInfoListComparison, VQStd::string> AssetFileInfoListComparison::Load(const VQStd::string& filePath)
    {
        using Result = VQ::Outcome<AssetFileInfoListComparison, VQStd::string>;
        if (!HasRulesSuffix(filePath))
        {
            return Result::Failure(VQStd::string::format(
                "Unable to load comparison file (%s). Invalid file extension, comparison files can only have (.%s) extension.\n", filePath.c_str(),
                GetComparisonRulesFileExtension()));
        }
        AssetFileInfoListComparison comparison;
        if (!IsRegularFileOrNothing(filePath) || !VQ::Utils::LoadObjectFromFileInPlace(filePath.c_str(), VQ::VqTypeInfo<AssetFileInfoListComparison>::Uuid(), &comparison,
                VQ::EntityUtils::GetApplicationSerializeContext()))
        {
            return Result::Failure(VQStd::string::format("Failed to load AssetFileInfoComparison file (%s) from disk.\n", filePath.c_str()));
        }
        // A loaded comparison starts without results, so a "$" input can be resolved only after a
        // step of this object has produced it.
        comparison.m_results.clear();
        return Result::Success(std::move(comparison));
    }

    // Both kinds of input end in the same check for emptiness, so callers that get a success can
    // count on at least one asset.
    AssetFileInfoListComparison::Outcome AssetFileInfoListComparison::PopulateAssetFileInfo(const VQStd::string& input) const
    {
        if (input.empty())
        {
            return Outcome::Failure("File path for the first asset file info list is empty.\n");
        }
        AssetFileInfoList list;
        // The first character alone decides where the list comes from. A step whose output is
        // "out" without "$" cannot feed a later step from memory: the input "out" is read from
        // disk, where this run has not written it yet.
        if (IsTokenFile(input))
        {
            // The key includes the leading "$", exactly as the producing step spelled it in its
            // output name.
            const auto found = m_results.find(input);
            if (found == m_results.end())
            {
                return Outcome::Failure(VQStd::string::format("Failed to find AssetFileInfoList that matches the TAG ( %s ).\n", input.c_str()));
            }
            list = found->second;
        }
        else
        {
            VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
            // Testing for existence first lets a missing file be told apart from one that exists
            // but cannot be read as an asset list.
            if (fileIO == nullptr || !fileIO->Exists(input.c_str()))
            {
                return Outcome::Failure(VQStd::string::format("File ( %s ) does not exists on disk.\n", input.c_str()));
            }
            if (!LoadList(input, list))
            {
                return Outcome::Failure(VQStd::string::format("Failed to deserialize file ( %s ).\n", input.c_str()));
            }
        }
        // This applies to stored results too. A delta of two identical lists is a valid empty
        // result at the end of a run, but a later step that names it as input fails here.
        if (list.m_fileInfoList.empty())
        {
            return Outcome::Failure(VQStd::string::format("File ( %s ) does not contain any assets.\n", input.c_str()));
        }
        return Outcome::Success(std::move(list));
    }

    // Starts from the second list and strikes out what the first already holds unchanged, leaving
    // new and changed assets. With first A:1, B:1 and second A:1, B:2, C:1 the result is B:2, C:1.
    // Assets found only in the first list do not appear.
    AssetFileInfoList AssetFileInfoListComparison::Delta(const AssetFileInfoList& first, const AssetFileInfoList& second) const
    {
        KeyedAssets assets(second);
        for (const AssetFileInfo& info : first.m_fileInfoList)
        {
            const AssetFileInfo* stored = assets.Find(info.m_assetId);
            // Both id and hash must agree. An entry with the same id but another hash counts as
            // changed and stays, in the second list's version.
            if (stored && stored->m_hash == info.m_hash)
            {
                assets.Remove(info.m_assetId);
            }
        }
        return assets.ToList();
    }

    // The second list takes precedence: its entries come first and win for shared ids, and assets
    // known only to the first list are appended. First A:1, B:1 with second B:2 gives B:2, A:1.
    AssetFileInfoList AssetFileInfoListComparison::Union(const AssetFileInfoList& first, const AssetFileInfoList& second) const
    {
        KeyedAssets assets(second);
        for (const AssetFileInfo& info : first.m_fileInfoList)
        {
            // The lookup also sees entries added by this loop, so if the first list repeats an id,
            // its earliest entry is the one kept.
            if (!assets.Find(info.m_assetId))
            {
                assets.Store(info);
            }
        }
        return assets.ToList();
    }

    // Matches by id and ignores hashes, so an asset whose content differs between the lists is
    // still shared.
    AssetFileInfoList AssetFileInfoListComparison::Intersection(const AssetFileInfoList& first, const AssetFileInfoList& second) const
    {
        const KeyedAssets assets(second);
        AssetFileInfoList result;
        for (const AssetFileInfo& info : first.m_fileInfoList)
        {
            if (const AssetFileInfo* stored = assets.Find(info.m_assetId))
            {
                // Order follows the first list, while the data comes from the second. First A:1,
                // B:1 with second B:2, A:3 gives A:3, B:2.
                result.m_fileInfoList.push_back(*stored);
            }
        }
        return result;
    }

    // Keeps what the second list has and the first lacks, by id alone. A changed asset is
    // therefore left out here, although Delta would return it.
    AssetFileInfoList AssetFileInfoListComparison::Complement(const AssetFileInfoList& first, const AssetFileInfoList& second) const
    {
        const KeyedAssets assets(first);
        AssetFileInfoList result;
        for (const AssetFileInfo& info : second.m_fileInfoList)
        {
            if (!assets.Find(info.m_assetId))
            {
                result.m_fileInfoList.push_back(info);
            }
        }
        return result;
    }

    // Filters on the relative path and keeps the order of the input list. A pattern that matches
    // nothing is a success with an empty list; only an empty or uncompilable pattern fails.
    AssetFileInfoListComparison::Outcome AssetFileInfoListComparison::FilePattern(const AssetFileInfoList& list, const ComparisonData& step) const
    {
        if (step.m_filePattern.empty())
        {
            return Outcome::Failure(VQStd::string::format(
                "Invalid Comparison Step: %s File Pattern value cannot be empty.\n", GetFilePatternTypeName(step.m_filePatternType)));
        }
        AssetFileInfoList result;
        if (step.m_filePatternType == FilePatternType::Wildcard)
        {
            for (const AssetFileInfo& info : list.m_fileInfoList)
            {
                if (VqFramework::FileFunc::WildcardMatch(step.m_filePattern, info.m_assetRelativePath))
                {
                    result.m_fileInfoList.push_back(info);
                }
            }
            return Outcome::Success(std::move(result));
        }
        // Every pattern type other than Wildcard gets here and is treated as an extended regular
        // expression.
        const VQStd::regex expression(step.m_filePattern.c_str(), step.m_filePattern.size(), VQStd::regex_constants::extended);
        if (!expression.HasProgram())
        {
            // A rule that cannot be compiled would otherwise leave an empty result that looks like a filter
            // nothing passed, and a bundle built from it would silently lose every asset of the step.
            return Outcome::Failure(VQStd::string::format("Invalid Comparison Step: %s File Pattern \"%s\" does not compile: %s.\n",
                GetFilePatternTypeName(step.m_filePatternType), step.m_filePattern.c_str(), expression.GetError().c_str()));
        }
        for (const AssetFileInfo& info : list.m_fileInfoList)
        {
            const VQStd::string& path = info.m_assetRelativePath;
            // The expression has to cover the whole path, not just occur in it: "textures/.*"
            // accepts "textures/a.dds", while "textures" alone does not.
            if (VQStd::regex_match(path.data(), path.data() + path.size(), expression))
            {
                result.m_fileInfoList.push_back(info);
            }
        }
        return Outcome::Success(std::move(result));
    }

    // Tallies entries by asset id over all the given lists, then keeps those that reach the least
    // count. With a least count of 2 and three lists, an asset in lists one and three is kept and
    // one found only in list two is dropped.
    AssetFileInfoListComparison::Outcome AssetFileInfoListComparison::IntersectionCount(const VQStd::vector<VQStd::string>& assetListPaths) const
    {
        VQStd::vector<std::pair<AssetFileInfo, VQ::u32>> counted;
        VQStd::unordered_map<VQ::Data::AssetId, std::size_t> index;
        for (const VQStd::string& path : assetListPaths)
        {
            Outcome list = PopulateAssetFileInfo(path);
            // One unreadable or empty list ends the whole count, since a tally with a list left
            // out would drop assets that really reach the least count.
            if (!list.IsSuccess())
            {
                return list;
            }
            for (const AssetFileInfo& info : list.GetValue().m_fileInfoList)
            {
                // As in KeyedAssets, the map holds positions in the vector, so the result keeps
                // the order in which ids were first met.
                const auto [found, inserted] = index.emplace(info.m_assetId, counted.size());
                if (inserted)
                {
                    // The entry from the first list that has the asset is the one returned. Later
                    // lists only raise the count, even when their hash differs.
                    counted.emplace_back(info, 1u);
                }
                else
                {
                    ++counted[found->second].second;
                }
            }
        }
        AssetFileInfoList result;
        // PopulateAssetFileInfo refuses empty lists, so nothing has been counted only when the
        // caller passed no paths. That gives an empty success rather than an error.
        if (counted.empty())
        {
            return Outcome::Success(std::move(result));
        }
        if (m_comparisonDataList.empty())
        {
            // The least count is the first step's; without one there is nothing to keep assets by.
            return Outcome::Failure("Comparison failed: no Comparison Steps were provided.");
        }
        const unsigned int least = m_comparisonDataList.front().m_intersectionCount;
        for (const auto& [info, count] : counted)
        {
            // A least count of 0 or 1 keeps every asset that was counted, because each starts at
            // 1.
            if (count >= least)
            {
                result.m_fileInfoList.push_back(info);
            }
        }
        return Outcome::Success(std::move(result));
    }

    // Stops at the first failing step and returns its error. Results of the steps before it stay
    // in m_results, so a failed run can still leave entries there.
    AssetFileInfoListComparison::Outcome AssetFileInfoListComparison::Compare(const VQStd::vector<VQStd::string>& assetListPaths)
    {
        if (m_comparisonDataList.empty())
        {
            return Outcome::Failure("Comparison failed: no Comparison Steps were provided.");
        }
        const ComparisonData& first = m_comparisonDataList.front();
        // A count in first place takes over the run: its inputs are the paths from the caller, and
        // any steps after it are not executed. In all other runs assetListPaths goes unused.
        if (first.m_comparisonType == ComparisonType::IntersectionCount)
        {
            Outcome counted = IntersectionCount(assetListPaths);
            if (counted.IsSuccess())
            {
                m_results[first.m_output] = counted.GetValue();
            }
            return counted;
        }
        AssetFileInfoList last;
        for (const ComparisonData& step : m_comparisonDataList)
        {
            Outcome firstList = PopulateAssetFileInfo(step.m_firstInput);
            if (!firstList.IsSuccess())
            {
                return firstList;
            }
            // A placeholder that every path reaching the check below has replaced with the outcome
            // of its operation.
            Outcome result = Outcome::Failure(VQStd::string());
            if (step.m_comparisonType == ComparisonType::FilePattern)
            {
                result = FilePattern(firstList.GetValue(), step);
            }
            else
            {
                // Loaded only for operations with two inputs. A file pattern step has no second
                // input, and asking for one would make it fail on the empty name.
                Outcome secondList = PopulateAssetFileInfo(step.m_secondInput);
                if (!secondList.IsSuccess())
                {
                    return secondList;
                }
                switch (step.m_comparisonType)
                {
                case ComparisonType::Delta:
                    result = Outcome::Success(Delta(firstList.GetValue(), secondList.GetValue()));
                    break;
                case ComparisonType::Union:
                    result = Outcome::Success(Union(firstList.GetValue(), secondList.GetValue()));
                    break;
                case ComparisonType::Intersection:
                    result = Outcome::Success(Intersection(firstList.GetValue(), secondList.GetValue()));
                    break;
                case ComparisonType::Complement:
                    result = Outcome::Success(Complement(firstList.GetValue(), secondList.GetValue()));
                    break;
                default:
                    // Reached by a step whose type was never set and by an intersection count that
                    // is not the first step.
                    return Outcome::Failure(
                        VQStd::string::format("Invalid comparison type ( %s ) specified.\n", GetComparisonTypeName(step.m_comparisonType)));
                }
            }
            if (!result.IsSuccess())
            {
                return result;
            }
            // Stored before the next step starts, so that step can already name this result by its
            // token. If two steps share an output name, the later result replaces the earlier one.
            m_results[step.m_output] = result.GetValue();
            last = result.GetValue();
        }
        return Outcome::Success(std::move(last));
    }

    // Saves only after the whole comparison has succeeded, so a failing step leaves all output
    // files untouched.
    AssetFileInfoListComparison::VoidOutcome AssetFileInfoListComparison::CompareAndSaveResults(const VQStd::vector<VQStd::string>& assetListPaths)
    {
        const Outcome compared = Compare(assetListPaths);
        if (!compared.IsSuccess())
        {
            return VoidOutcome::Failure(compared.GetError());
        }
        return SaveResults();
    }

    // Results named by a token are intermediate and are skipped, as is an empty name. Files
    // written before a failure stay written, so an error here can mean that part of the outputs is
    // already updated.
    AssetFileInfoListComparison::VoidOutcome AssetFileInfoListComparison::SaveResults() const
    {
        for (const auto& [name, list] : m_results)
        {
            if (IsOutputPath(name) && !AssetFileInfoList::Save(list, name))
            {
                return VoidOutcome::Failure(VQStd::string::format("Failed to save result of comparison operation for file %s.\n", name.c_str()));
            }
        }
        return VoidOutcome::Success();
    }

    // Uses the same path test as SaveResults, so tokens never show up as files at risk. Call it
    // between Compare and SaveResults: before any comparison m_results is empty and so is the
    // answer.
    VQStd::vector<VQStd::string> AssetFileInfoListComparison::GetDestructiveOverwriteFilePaths() const
    {
        VQStd::vector<VQStd::string> paths;
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        for (const auto& [name, list] : m_results)
        {
            if (IsOutputPath(name) && fileIO && fileIO->Exists(name.c_str()))
            {
                paths.push_back(name);
            }
        }
        return paths;
    }

    // An unknown name gives an empty list, which the caller cannot tell apart from a comparison
    // that produced no assets.
    AssetFileInfoList AssetFileInfoListComparison::GetComparisonResults(const VQStd::string& name) const
    {
        const auto found = m_results.find(name);
        return found != m_results.end() ? found->second : AssetFileInfoList();
    }

    bool AssetFileInfoListComparison::CheckIndex(std::size_t index) const
    {
        if (index >= m_comparisonDataList.size())
        {
            // The cast makes the argument fit %u, since size_t is wider than unsigned on 64-bit
            // platforms.
            VQ_Error(Window, false, "Input index ( %u ) is invalid.", static_cast<unsigned>(index));
            return false;
        }
        return true;
    }

    bool AssetFileInfoListComparison::AddComparisonStep(const ComparisonData& step)
    {
        m_comparisonDataList.push_back(step);
        return true;
    }

    // Inserts before the step now at index. An index at or past the end appends instead of
    // failing, and MoveComparisonStep relies on this to move a step to the end.
    bool AssetFileInfoListComparison::AddComparisonStep(const ComparisonData& step, std::size_t index)
    {
        if (index < m_comparisonDataList.size())
        {
            m_comparisonDataList.insert(m_comparisonDataList.begin() + static_cast<std::ptrdiff_t>(index), step);
        }
        else
        {
            m_comparisonDataList.push_back(step);
        }
        return true;
    }

    bool AssetFileInfoListComparison::RemoveComparisonStep(std::size_t index)
    {
        if (!CheckIndex(index))
        {
            return false;
        }
        m_comparisonDataList.erase(m_comparisonDataList.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    }

    // The target is a gap in the list as it stands before the move. With A, B, C, moving 0 to 2
    // gives B, A, C, moving 0 to 3 gives B, C, A, and moving 2 to 0 gives C, A, B. Only the source
    // index can be refused.
    bool AssetFileInfoListComparison::MoveComparisonStep(std::size_t from, std::size_t to)
    {
        if (from >= m_comparisonDataList.size())
        {
            VQ_Error(Window, false, "Input indices ( %u, %u ) are invalid.", static_cast<unsigned>(from), static_cast<unsigned>(to));
            return false;
        }
        // This has to be a copy: the erase below destroys or overwrites the element, and a
        // reference to it would no longer name this step.
        const ComparisonData step = m_comparisonDataList[from];
        m_comparisonDataList.erase(m_comparisonDataList.begin() + static_cast<std::ptrdiff_t>(from));
        // Taking out an earlier step shifts everything behind it down by one, so the target must
        // follow. In the move from 0 to 2 it becomes 1.
        if (from < to)
        {
            --to;
        }
        return AddComparisonStep(step, to);
    }

    // Set the type before the fields that depend on it: the pattern setters refuse steps of
    // another type, and switching the type clears fields the new one does not use.
    bool AssetFileInfoListComparison::SetComparisonType(std::size_t index, ComparisonType type)
    {
        if (!CheckIndex(index))
        {
            return false;
        }
        ComparisonData& step = m_comparisonDataList[index];
        step.m_comparisonType = type;
        if (type == ComparisonType::FilePattern)
        {
            // A filter reads one list only. After switching back to a two-input type, the second
            // input has to be set again before Compare can run the step.
            step.m_secondInput.clear();
        }
        else
        {
            step.m_filePatternType = FilePatternType::Default;
            step.m_filePattern.clear();
        }
        return true;
    }

    bool AssetFileInfoListComparison::SetFilePatternType(std::size_t index, FilePatternType type)
    {
        if (!CheckIndex(index))
        {
            return false;
        }
        ComparisonData& step = m_comparisonDataList[index];
        // A pattern on any other type would be ignored by Compare, so it is refused here instead
        // of being stored without effect.
        if (step.m_comparisonType != ComparisonType::FilePattern)
        {
            VQ_Error(Window, false, "Unable to set File Pattern Type: Comparison Step must be of type ( %s ). Current Comparison Type is: %s",
                GetComparisonTypeName(ComparisonType::FilePattern), GetComparisonTypeName(step.m_comparisonType));
            return false;
        }
        step.m_filePatternType = type;
        return true;
    }

    bool AssetFileInfoListComparison::SetFilePattern(std::size_t index, const VQStd::string& pattern)
    {
        if (index >= m_comparisonDataList.size())
        {
            VQ_Error(Window, false, "Input index ( %i ) is invalid.", static_cast<int>(index));
            return false;
        }
        ComparisonData& step = m_comparisonDataList[index];
        if (step.m_comparisonType != ComparisonType::FilePattern)
        {
            VQ_Error(Window, false, "Unable to set File Pattern: Comparison Step must be of type ( %s ). Current Comparison Type is: %s",
                GetComparisonTypeName(ComparisonType::FilePattern), GetComparisonTypeName(step.m_comparisonType));
            return false;
        }
        step.m_filePattern = pattern;
        return true;
    }

    // The text is stored unchecked, so steps can be set up before their files or tokens exist.
    // Whether it names a usable list is decided when Compare runs.
    bool AssetFileInfoListComparison::SetFirstInput(std::size_t index, const VQStd::string& input)
    {
        if (index >= m_comparisonDataList.size())
        {
            VQ_Error(Window, false, "Input index ( %i ) is invalid.", static_cast<int>(index));
            return false;
        }
        m_comparisonDataList[index].m_firstInput = input;
        return true;
    }

    bool AssetFileInfoListComparison::SetSecondInput(std::size_t index, const VQStd::string& input)
    {
        if (index >= m_comparisonDataList.size())
        {
            VQ_Error(Window, false, "Input index ( %i ) is invalid.", static_cast<int>(index));
            return false;
        }
        ComparisonData& step = m_comparisonDataList[index];
        // The counterpart of the pattern setters: a file pattern step never reads a second list,
        // so the value is rejected and the step stays unchanged.
        if (step.m_comparisonType == ComparisonType::FilePattern)
        {
            VQ_Error(Window, false, "Unable to set Second Input value: Comparison Step is of type ( %s ), which only allows for one input.",
                GetComparisonTypeName(ComparisonType::FilePattern));
            return false;
        }
        step.m_secondInput = input;
        return true;
    }

    // The first character decides what happens to the result: a name starting with "$" stays in
    // memory for later steps, and any other non-empty name is a file that SaveResults writes.
    bool AssetFileInfoListComparison::SetOutput(std::size_t index, const VQStd::string& output)
    {
        if (!CheckIndex(index))
        {
            return false;
        }
        m_comparisonDataList[index].m_output = output;
        return true;
    }

    // Compare loads from m_firstInput, so changing this path has no influence on what the step
    // reads.
    bool AssetFileInfoListComparison::SetCachedFirstInputPath(std::size_t index, const VQStd::string& path)
    {
        if (!CheckIndex(index))
        {
            return false;
        }
        m_comparisonDataList[index].m_cachedFirstInputPath = path;
        return true;
    }

    bool AssetFileInfoListComparison::SetCachedSecondInputPath(std::size_t index, const VQStd::string& path)
    {
        if (!CheckIndex(index))
        {
            return false;
        }
        m_comparisonDataList[index].m_cachedSecondInputPath = path;
        return true;
    }

    const char* AssetFileInfoListComparison::GetComparisonTypeName(ComparisonType type)
    {
        const auto value = static_cast<std::size_t>(type);
        // Default is 255, far beyond the name table, so it is handled before the lookup.
        if (type == ComparisonType::Default)
        {
            return "default";
        }
        // The value is used as an index, so the table must list its names in enumerator order. 5
        // gives "intersectioncount", while 6, which a stored 8-bit value could hold, gives
        // "unknown" instead of reading past the end.
        return value < std::size(ComparisonTypeNames) ? ComparisonTypeNames[value] : "unknown";
    }

    const char* AssetFileInfoListComparison::GetFilePatternTypeName(FilePatternType type)
    {
        const auto value = static_cast<std::size_t>(type);
        if (type == FilePatternType::Default)
        {
            return "default";
        }
        // Same bounds rule for the shorter table: 1 gives "regex" and 2 gives "unknown".
        return value < std::size(FilePatternTypeNames) ? FilePatternTypeNames[value] : "unknown";
    }

    void AssetFileInfoListComparison::FormatOutputToken(VQStd::string& text)
    {
        // Safe to repeat: "a" becomes "$a" and "$a" stays as it is. Empty text is left empty, so
        // an unset name does not turn into a bare "$" that would pass as a token.
        if (!text.empty() && text.front() != GetTokenIdentifier())
        {
            text.insert(text.begin(), GetTokenIdentifier());
        }
    }
} // namespace VqToolsFramework
