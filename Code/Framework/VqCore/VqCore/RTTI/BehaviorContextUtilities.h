#pragma once
// Helpers around the behavior context used by the script binding and the
// container script interface: the attribute payloads that describe methods
// (explicit overload groups, checked operations, argument groups), class
// lookups in the application's behavior context, the scope test of script
// attributes, the underlying type of enumerations, and the naming of
// overloads with identifier-safe names.

#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class Attribute;
    class BehaviorClass;
    class BehaviorContext;
    class BehaviorMethod;
    class IRttiHelper;
    struct BehaviorParameter;

    namespace Script::Attributes
    {
        //! Where a script-visible item may be used.
        enum class ScopeFlags : u64
        {
            Launcher = 1,
            Automation = 2,
            Common = Launcher | Automation,
        };
    } // namespace Script::Attributes

    namespace Script::Attributes
    {
        //! Script tools that should not show an item; data for those tools only.
        enum class ExcludeFlags : u64
        {
            List = 1,
            Documentation = 2,
            ListAndDocumentation = List | Documentation,
            Preview = 4,
            All = 8,
        };

        //! Who owns an object that Lua sees; also the ownership field of a script userdata.
        enum class StorageType : int
        {
            ScriptOwn = 0,
            RuntimeOwn = 1,
            Value = 2,
        };

        //! The operator a method stands for; each maps to one metamethod.
        enum class OperatorType : int
        {
            Add = 0,
            Sub,
            Mul,
            Div,
            Mod,
            Pow,
            Unary,
            Concat,
            Length,
            Equal,
            LessThan,
            LessEqualThan,
            ToString,
            IndexRead,
            IndexWrite,
        };
        // Attribute ids of the script vocabulary shared by the reflected types.
        inline constexpr u32 Ignore = 0xEB7615E1;
        inline constexpr u32 Storage = 0xCD95B44D;
        inline constexpr u32 Operator = 0xFEE681B6;
        inline constexpr u32 MethodOverride = 0xF89A7882;
        inline constexpr u32 ConstructorOverride = 0xEF5CE4AA;
        inline constexpr u32 Module = 0x0c242628;
        inline constexpr u32 ExcludeFrom = 0xa98972fe;
        inline constexpr u32 GenericConstructorOverride = 0xe6a1698e;
        inline constexpr u32 OperatorOverride = 0x6b0e3ffb;
        inline constexpr u32 ToolTip = 0xa1b95fb0;
        inline constexpr u32 Category = 0x064c19c1;
        inline constexpr u32 Deprecated = 0xfe49a138;
        inline constexpr u32 ClassConstantValue = 0x4deffc8b;
        inline constexpr u32 NameOverride = 0x50ac3029;
    } // namespace Script::Attributes

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Script::Attributes::ScopeFlags>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Script::Attributes::ScopeFlags>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Script::Attributes::StorageType>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Script::Attributes::StorageType>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Script::Attributes::OperatorType>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Script::Attributes::OperatorType>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Script::Attributes::ExcludeFlags>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Script::Attributes::ExcludeFlags>);

    //! Methods gathered under one name; equal and hashed by name alone.
    struct ExplicitOverloadInfo
    {
        VQ_TYPE_INFO(ExplicitOverloadInfo, "{D0DC3F2A-7F3E-4E8B-9C0B-1A5E2B7D4C61}")

        ExplicitOverloadInfo() = default;
        explicit ExplicitOverloadInfo(std::string_view name, std::string_view categoryPath = {})
            : m_name(name)
            , m_categoryPath(categoryPath)
        {
        }

        bool operator==(const ExplicitOverloadInfo& other) const { return m_name == other.m_name; }

        VQStd::string m_name;
        VQStd::string m_categoryPath;
        VQStd::vector<VQStd::pair<BehaviorMethod*, BehaviorClass*>> m_overloads;
    };

    struct ExplicitOverloadInfoHash
    {
        std::size_t operator()(const ExplicitOverloadInfo& info) const { return std::hash<VQStd::string>()(info.m_name); }
    };

    //! What values an input accepts: a kind and its data, passed on unchanged.
    struct InputRestriction
    {
        u8 m_type = 0;
        VQStd::vector<u8> m_values;
    };

    //! An operation guarded by a safety-check method; equal by operation name.
    struct CheckedOperationInfo
    {
        VQ_TYPE_INFO(CheckedOperationInfo, "{6A2C8E51-3B7D-4F0A-8D2E-9C4B1F6E7A03}")

        CheckedOperationInfo() = default;
        CheckedOperationInfo(std::string_view safetyCheckName, const InputRestriction& inputRestriction, std::string_view successCaseName,
            std::string_view failureCaseName, bool callCheckedFunctionInBothCases = false)
            : m_safetyCheckName(safetyCheckName)
            , m_inputRestriction(inputRestriction)
            , m_successCaseName(successCaseName)
            , m_failureCaseName(failureCaseName)
            , m_callCheckedFunctionInBothCases(callCheckedFunctionInBothCases)
        {
        }

        bool operator==(const CheckedOperationInfo& other) const { return m_safetyCheckName == other.m_safetyCheckName; }

        VQStd::string m_safetyCheckName;
        InputRestriction m_inputRestriction;
        VQStd::string m_successCaseName;
        VQStd::string m_failureCaseName;
        bool m_callCheckedFunctionInBothCases = false;
    };

    //! The value of attributes whose presence alone carries the meaning.
    enum class AttributeIsValid : u8
    {
        IfPresent = 0,
    };

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<AttributeIsValid>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<AttributeIsValid>);

    //! The two outcomes a tool offers for a method's bool result.
    struct BranchOnResultInfo
    {
        VQ_TYPE_INFO(BranchOnResultInfo, "{C7D5A1E3-2B84-4F96-8E07-5A3B9D1C6F28}")

        VQStd::string m_trueName = "True";
        VQStd::string m_falseName = "False";
        VQStd::string m_trueToolTip;
        VQStd::string m_falseToolTip;
        bool m_returnResultInBranches = false;
        //! A method of the same class that checks the result; empty for none.
        VQStd::string m_nonBooleanResultCheckName;
    };

    //! Group names of the parameters and results, one per entry (empty for none).
    struct OverloadArgumentGroupInfo
    {
        VQ_TYPE_INFO(OverloadArgumentGroupInfo, "{3E9F1B27-5C4A-4D86-A1F3-2B7E8C0D9A45}")

        OverloadArgumentGroupInfo() = default;
        OverloadArgumentGroupInfo(const VQStd::vector<VQStd::string>& parameterGroupNames, const VQStd::vector<VQStd::string>& resultGroupNames)
            : m_parameterGroupNames(parameterGroupNames)
            , m_resultGroupNames(resultGroupNames)
        {
        }

        VQStd::vector<VQStd::string> m_parameterGroupNames;
        VQStd::vector<VQStd::string> m_resultGroupNames;
    };

    enum class VariantOnThis
    {
        No = 0,
        Yes = 1,
    };

    namespace BehaviorContextUtilitiesCPP
    {
        struct TypeHasher
        {
            std::size_t operator()(const BehaviorParameter* parameter) const;
        };
        struct TypeEqual
        {
            bool operator()(const BehaviorParameter* a, const BehaviorParameter* b) const;
        };
    } // namespace BehaviorContextUtilitiesCPP

    //! Where the overloads of a method differ.
    struct OverloadVariance
    {
        VQStd::unordered_map<std::size_t, VQStd::vector<const BehaviorParameter*>> m_input;
        VQStd::unordered_set<std::size_t> m_unambiguousInput;
        VQStd::vector<const BehaviorParameter*> m_output;
    };

    using BehaviorMethodClassPair = VQStd::pair<BehaviorMethod*, BehaviorClass*>;

    struct BehaviorContextHelper
    {
        static bool IsBehaviorClass(const BehaviorContext* context, const Uuid& typeId);
        static BehaviorClass* GetClass(const BehaviorContext* context, const Uuid& typeId);
        static BehaviorClass* GetClass(const VQStd::string& name);
        static BehaviorClass* GetClass(const Uuid& typeId);
        static VQStd::pair<BehaviorClass*, BehaviorContext*> GetClassAndContext(const Uuid& typeId);
        static Uuid GetClassType(const VQStd::string& name);
        static bool IsStringParameter(const BehaviorParameter& parameter);
    };

    //! The application's behavior context, or null.
    BehaviorContext* GetDefaultBehaviorContext();

    namespace Internal
    {
        //! The lookups of BehaviorContextHelper in a given context (null: reported).
        BehaviorClass* GetClassByName(const BehaviorContext* context, const VQStd::string& name);
        Uuid GetClassTypeByName(const BehaviorContext* context, const VQStd::string& name);
        VQStd::pair<BehaviorClass*, BehaviorContext*> GetClassAndContext(BehaviorContext* context, const Uuid& typeId);
        //! The info with its group's name, text and overloads from the context, when it has the group.
        ExplicitOverloadInfo GetExplicitOverloads(const BehaviorContext* context, ExplicitOverloadInfo info);

        //! Whether the attributes allow every bit of the scope.
        bool IsInScope(const VQStd::vector<VQStd::pair<Crc32, Attribute*>>& attributes, Script::Attributes::ScopeFlags scope);
    } // namespace Internal

    ExplicitOverloadInfo GetExplicitOverloads(const VQStd::string& name);
    ExplicitOverloadInfo GetExplicitOverloads(const BehaviorMethod& method);
    VQStd::vector<BehaviorMethodClassPair> OverloadsToVector(const BehaviorMethod& method, BehaviorClass* behaviorClass);
    OverloadVariance GetOverloadVariance(
        const BehaviorMethod& method, const VQStd::vector<BehaviorMethodClassPair>& overloads, VariantOnThis variantOnThis);
    VQStd::string GetOverloadName(const BehaviorMethod& method, std::size_t overloadIndex, const OverloadVariance& variance,
        VQStd::string baseName = {});
    VQStd::vector<VQStd::string> GetOverloadNames(const BehaviorMethod& method, VQStd::string baseName = {});
    VQStd::string GetOverloadName(const BehaviorMethod& method, std::size_t overloadIndex, VQStd::string baseName = {});
    //! An identifier-safe form of a native type or method name.
    VQStd::string ReplaceCppArtifacts(std::string_view sourceText);
    void RemovePropertyGetterNameArtifacts(VQStd::string& name);
    void RemovePropertySetterNameArtifacts(VQStd::string& name);
    void RemovePropertyNameArtifacts(VQStd::string& name);
    void StripQualifiers(VQStd::string& name);
    bool TypeCompare(const BehaviorParameter& a, const BehaviorParameter& b);
} // namespace VQ
