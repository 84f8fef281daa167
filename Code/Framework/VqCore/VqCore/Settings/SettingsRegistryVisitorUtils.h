#pragma once
// Flat walks over the direct children (fields) of one array or object of the
// settings registry, by deriving a visitor or by passing a callback. Each
// field is reported once, in document order, whatever its kind; its children
// are not. Returning Done from a field ends the whole visit.

#include <VqCore/Settings/SettingsRegistry.h>

namespace VQ::SettingsRegistryVisitorUtils
{
    using VisitArgs = SettingsRegistryInterface::VisitArgs;
    using VisitAction = SettingsRegistryInterface::VisitAction;
    using VisitResponse = SettingsRegistryInterface::VisitResponse;

    class FieldVisitor : public SettingsRegistryInterface::Visitor
    {
    public:
        enum class VisitFieldType : u32
        {
            ArrayFields = 0,
            ObjectFields = 1,
            ArrayOrObjectFields = 2,
        };

        FieldVisitor() = default;
        explicit FieldVisitor(VisitFieldType visitFieldType)
            : m_visitFieldType(visitFieldType)
        {
        }

        using SettingsRegistryInterface::Visitor::Visit;
        VisitResponse Traverse(const VisitArgs& visitArgs, VisitAction action) override;
        //! Called once per field of the visited array or object.
        virtual VisitResponse Visit(const VisitArgs& visitArgs) = 0;

    private:
        VisitFieldType m_visitFieldType = VisitFieldType::ArrayOrObjectFields;
        VQStd::optional<SettingsRegistryInterface::FixedValueString> m_rootPath;
    };

    class ArrayVisitor : public FieldVisitor
    {
    public:
        ArrayVisitor()
            : FieldVisitor(VisitFieldType::ArrayFields)
        {
        }
    };

    class ObjectVisitor : public FieldVisitor
    {
    public:
        ObjectVisitor()
            : FieldVisitor(VisitFieldType::ObjectFields)
        {
        }
    };

    using VisitorCallback = VQStd::function<VisitResponse(const VisitArgs&)>;

    //! The result of the registry's visit: false when the path is invalid or holds nothing.
    bool VisitField(SettingsRegistryInterface& settingsRegistry, const VisitorCallback& visitCallback, VQStd::string_view path);
    bool VisitArray(SettingsRegistryInterface& settingsRegistry, const VisitorCallback& visitCallback, VQStd::string_view path);
    bool VisitObject(SettingsRegistryInterface& settingsRegistry, const VisitorCallback& visitCallback, VQStd::string_view path);
} // namespace VQ::SettingsRegistryVisitorUtils
