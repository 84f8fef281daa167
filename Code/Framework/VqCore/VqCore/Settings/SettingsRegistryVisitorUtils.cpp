#include <VqCore/Settings/SettingsRegistryVisitorUtils.h>

#include <VqCore/Debug/Report.h>

namespace VQ::SettingsRegistryVisitorUtils
{
    using Type = SettingsRegistryInterface::Type;

    VisitResponse FieldVisitor::Traverse(const VisitArgs& visitArgs, VisitAction action)
    {
        const auto reportField = [this, &visitArgs]
        {
            // The field is told with the walk put aside: a visitor that walks the field (or anything else) with
            // itself from here starts a walk of its own, instead of taking that walk's container for a field of
            // this one, which told the same field again and again until the stack ran out.
            VQStd::optional<SettingsRegistryInterface::FixedValueString> walk = std::move(m_rootPath);
            m_rootPath.reset();
            // Thrown out of, the walk is left without its End as well: it stays put aside, so that the next
            // visit starts at its own path.
            const VisitResponse response = Visit(visitArgs);
            if (response == VisitResponse::Done)
            {
                // The walk stops here and never ends the container: the next visit starts afresh.
                return VisitResponse::Done;
            }
            m_rootPath = std::move(walk);
            return VisitResponse::Skip;
        };
        switch (action)
        {
        case VisitAction::Begin:
        {
            if (m_rootPath)
            {
                return reportField();
            }
            const Type type = visitArgs.m_type.m_type;
            bool accepted = false;
            switch (m_visitFieldType)
            {
            case VisitFieldType::ArrayFields: accepted = type == Type::Array; break;
            case VisitFieldType::ObjectFields: accepted = type == Type::Object; break;
            case VisitFieldType::ArrayOrObjectFields: accepted = type == Type::Array || type == Type::Object; break;
            default: VQ_Error("FieldVisitor", false, "The field visitation type value is invalid"); break;
            }
            if (!accepted)
            {
                return VisitResponse::Skip;
            }
            m_rootPath.emplace(visitArgs.m_jsonKeyPath);
            return VisitResponse::Continue;
        }
        case VisitAction::Value:
            return m_rootPath ? reportField() : VisitResponse::Skip;
        case VisitAction::End:
            // Every field that is a container is skipped at its Begin and so never ends: an End while the walk
            // is open is that of the visited container itself. Its path is not compared, since one longer than
            // the kept copy can hold would never match and leave the walk open for the next visit.
            m_rootPath.reset();
            return VisitResponse::Skip;
        }
        return VisitResponse::Skip;
    }

    namespace
    {
        template<class VisitorType>
        bool VisitFieldCallback(SettingsRegistryInterface& settingsRegistry, const VisitorCallback& visitCallback, VQStd::string_view path)
        {
            class VisitFieldVisitor : public VisitorType
            {
            public:
                explicit VisitFieldVisitor(const VisitorCallback& callback)
                    : m_callback(callback)
                {
                }
                using VisitorType::Visit;
                VisitResponse Visit(const VisitArgs& visitArgs) override
                {
                    if (!m_callback)
                    {
                        VQ_Assert(false, "Bad function call!");
                        return VisitResponse::Done;
                    }
                    return m_callback(visitArgs);
                }

            private:
                const VisitorCallback& m_callback;
            };
            VisitFieldVisitor visitor(visitCallback);
            return settingsRegistry.Visit(visitor, path);
        }
    } // namespace

    bool VisitField(SettingsRegistryInterface& settingsRegistry, const VisitorCallback& visitCallback, VQStd::string_view path)
    {
        return VisitFieldCallback<FieldVisitor>(settingsRegistry, visitCallback, path);
    }

    bool VisitArray(SettingsRegistryInterface& settingsRegistry, const VisitorCallback& visitCallback, VQStd::string_view path)
    {
        return VisitFieldCallback<ArrayVisitor>(settingsRegistry, visitCallback, path);
    }

    bool VisitObject(SettingsRegistryInterface& settingsRegistry, const VisitorCallback& visitCallback, VQStd::string_view path)
    {
        return VisitFieldCallback<ObjectVisitor>(settingsRegistry, visitCallback, path);
    }
} // namespace VQ::SettingsRegistryVisitorUtils
