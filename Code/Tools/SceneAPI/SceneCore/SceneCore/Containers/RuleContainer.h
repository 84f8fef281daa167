#pragma once
// The ordered rules a manifest group carries to fine-tune how its part of the
// source scene is processed. A rule object is held at most once; double adds
// and inserts are refused with an assertion, removals of absent rules are silent.

#include <SceneCore/DataTypes/IRule.h>

#include <VqCore/std/containers.h>

namespace VQ
{
    class ReflectContext;
    class SerializeContext;
    namespace Serialize
    {
        class DataElementNode;
    }
} // namespace VQ

namespace VQ::SceneAPI::Containers
{
    class RuleContainer
    {
    public:
        VQ_RTTI(RuleContainer, "{2C20D3DF-57FF-4A31-8680-A4D45302B9CF}");

        using Rule = VQStd::shared_ptr<DataTypes::IRule>;

        virtual ~RuleContainer() = default;

        static void Reflect(VQ::ReflectContext* context);
        //! For the version converters of classes that kept their rules in a plain
        //! vector field "rules": moves that list into a rule container field of the same name.
        static bool VectorToRuleContainerConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement);

        std::size_t GetRuleCount() const { return m_rules.size(); }
        //! Null, with an assertion, for an index out of range.
        Rule GetRule(std::size_t index) const;
        void AddRule(const Rule& rule);
        void AddRule(Rule&& rule);
        //! Inserts before the position, which must not exceed the count.
        void InsertRule(const Rule& rule, std::size_t position);
        void RemoveRule(std::size_t index);
        void RemoveRule(const Rule& rule);

    private:
        bool Holds(const DataTypes::IRule* rule) const;

        VQStd::vector<Rule> m_rules;
    };
} // namespace VQ::SceneAPI::Containers
