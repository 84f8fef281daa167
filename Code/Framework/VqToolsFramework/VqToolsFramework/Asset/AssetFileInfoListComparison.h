#pragma once
// Ordered comparison steps over asset lists: each step reads one or two lists
// (asset-list files, or the results of earlier steps named by "$" tokens),
// applies a set operation (delta, union, intersection, complement) or a path
// filter, and stores its result under its output name. A step list that
// starts with an intersection count instead counts, over the caller's asset
// lists, how many hold each asset. Outputs that are file paths are written as
// asset-list files; the steps themselves are kept in ".rules" files.
//
// Assets are told apart by asset id (guid and sub id); delta also compares
// content hashes. Editing errors are reported in window "AssetBundler";
// comparisons and file loads return their failure text instead.

#include <VqToolsFramework/Asset/AssetFileInfoList.h>

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    //! Asset-list entries keyed by asset id alone.
    struct AssetFileInfoHasherByAssetId
    {
        std::size_t operator()(const AssetFileInfo& info) const { return std::hash<VQ::Data::AssetId>()(info.m_assetId); }
    };
    struct AssetFileInfoComparatorByAssetId
    {
        bool operator()(const AssetFileInfo& a, const AssetFileInfo& b) const { return a.m_assetId == b.m_assetId; }
    };

    class AssetFileInfoListComparison
    {
    public:
        VQ_TYPE_INFO(AssetFileInfoListComparison, "{AC003572-3A33-476C-9B2B-ADDA4F7BB870}");

        enum class ComparisonType : VQ::u8
        {
            Delta = 0,
            Union = 1,
            Intersection = 2,
            Complement = 3,
            FilePattern = 4,
            IntersectionCount = 5,
            Default = 255,
        };
        static constexpr const char* ComparisonTypeNames[] = { "delta", "union", "intersection", "complement", "filepattern", "intersectioncount" };

        enum class FilePatternType : VQ::u8
        {
            Wildcard = 0,
            Regex = 1,
            Default = 255,
        };
        static constexpr const char* FilePatternTypeNames[] = { "wildcard", "regex" };

        struct ComparisonData
        {
            VQ_TYPE_INFO(ComparisonData, "{B39A7148-AC9D-4038-A85E-2C86A0B2DEF6}");

            ComparisonData() = default;
            ComparisonData(ComparisonType type, const VQStd::string& output, const VQStd::string& filePattern = {},
                FilePatternType filePatternType = FilePatternType::Default, unsigned int intersectionCount = 0)
                : m_comparisonType(type)
                , m_filePatternType(filePatternType)
                , m_filePattern(filePattern)
                , m_output(output)
                , m_intersectionCount(intersectionCount)
            {
            }

            static void Reflect(VQ::ReflectContext* context);

            ComparisonType m_comparisonType = ComparisonType::Default;
            VQStd::string m_firstInput;
            VQStd::string m_secondInput;
            FilePatternType m_filePatternType = FilePatternType::Default;
            VQStd::string m_filePattern;
            VQStd::string m_output;
            unsigned int m_intersectionCount = 0;
            VQStd::string m_cachedFirstInputPath; //!< not serialized
            VQStd::string m_cachedSecondInputPath; //!< not serialized
        };
        using ComparisonDataList = VQStd::vector<ComparisonData>;
        using Outcome = VQ::Outcome<AssetFileInfoList, VQStd::string>;
        using VoidOutcome = VQ::Outcome<void, VQStd::string>;

        static void Reflect(VQ::ReflectContext* context);

        // Rules files ----------------------------------------------------------------

        bool Save(const VQStd::string& filePath) const;
        static VQ::Outcome<AssetFileInfoListComparison, VQStd::string> Load(const VQStd::string& filePath);
        static const char* GetComparisonRulesFileExtension() { return "rules"; }

        // Running ----------------------------------------------------------------------

        //! Runs every step (or only the intersection count that starts the list) and returns the last result.
        Outcome Compare(const VQStd::vector<VQStd::string>& assetListPaths = {});
        VoidOutcome CompareAndSaveResults(const VQStd::vector<VQStd::string>& assetListPaths = {});
        //! Writes every result whose output is a file path; stops at the first that cannot be written.
        VoidOutcome SaveResults() const;
        //! The output files a following SaveResults would overwrite.
        VQStd::vector<VQStd::string> GetDestructiveOverwriteFilePaths() const;
        AssetFileInfoList GetComparisonResults(const VQStd::string& name) const;

        //! The list named by a token or stored in a file; refuses empty texts, unknown tokens, missing files and empty lists.
        Outcome PopulateAssetFileInfo(const VQStd::string& input) const;
        AssetFileInfoList Delta(const AssetFileInfoList& first, const AssetFileInfoList& second) const;
        AssetFileInfoList Union(const AssetFileInfoList& first, const AssetFileInfoList& second) const;
        AssetFileInfoList Intersection(const AssetFileInfoList& first, const AssetFileInfoList& second) const;
        AssetFileInfoList Complement(const AssetFileInfoList& first, const AssetFileInfoList& second) const;
        Outcome FilePattern(const AssetFileInfoList& list, const ComparisonData& step) const;
        Outcome IntersectionCount(const VQStd::vector<VQStd::string>& assetListPaths) const;

        // Editing the steps --------------------------------------------------------------

        bool AddComparisonStep(const ComparisonData& step);
        bool AddComparisonStep(const ComparisonData& step, std::size_t index);
        bool RemoveComparisonStep(std::size_t index);
        bool MoveComparisonStep(std::size_t from, std::size_t to);
        std::size_t GetNumComparisonSteps() const { return m_comparisonDataList.size(); }
        ComparisonDataList GetComparisonList() const { return m_comparisonDataList; }
        bool SetComparisonType(std::size_t index, ComparisonType type);
        bool SetFilePatternType(std::size_t index, FilePatternType type);
        bool SetFilePattern(std::size_t index, const VQStd::string& pattern);
        bool SetFirstInput(std::size_t index, const VQStd::string& input);
        bool SetSecondInput(std::size_t index, const VQStd::string& input);
        bool SetOutput(std::size_t index, const VQStd::string& output);
        bool SetCachedFirstInputPath(std::size_t index, const VQStd::string& path);
        bool SetCachedSecondInputPath(std::size_t index, const VQStd::string& path);

        // Names and tokens ---------------------------------------------------------------

        static const char* GetComparisonTypeName(ComparisonType type);
        static const char* GetFilePatternTypeName(FilePatternType type);
        static char GetTokenIdentifier() { return '$'; }
        static bool IsTokenFile(const VQStd::string& text) { return !text.empty() && text.front() == GetTokenIdentifier(); }
        static bool IsOutputPath(const VQStd::string& text) { return !text.empty() && text.front() != GetTokenIdentifier(); }
        static void FormatOutputToken(VQStd::string& text);

    private:
        bool CheckIndex(std::size_t index) const;

        ComparisonDataList m_comparisonDataList;
        VQStd::map<VQStd::string, AssetFileInfoList> m_results;
    };

    // Both enumerations are stored as their unsigned 8-bit value.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<AssetFileInfoListComparison::ComparisonType>)
    {
        return VQ::VqTypeInfo<VQ::u8>::Uuid();
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<AssetFileInfoListComparison::ComparisonType>)
    {
        return VQ::TypeNameString("ComparisonType");
    }
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<AssetFileInfoListComparison::FilePatternType>)
    {
        return VQ::VqTypeInfo<VQ::u8>::Uuid();
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<AssetFileInfoListComparison::FilePatternType>)
    {
        return VQ::TypeNameString("FilePatternType");
    }
} // namespace VqToolsFramework
