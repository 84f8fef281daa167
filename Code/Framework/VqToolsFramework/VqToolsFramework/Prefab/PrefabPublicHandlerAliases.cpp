// Rewriting aliases in serialized prefab data, and the child order of new
// entities: copies of entities and instances get new aliases, and every
// reference to the old ones must follow.
#include <VqToolsFramework/Prefab/PrefabPublicHandler.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        const VQ::Uuid EditorEntitySortComponentTypeId = VQ::Uuid::CreateString("{6EA1E03D-68B2-466D-97F7-83998C8C27F0}");

        //! Up to a NUL, as the aliases are C texts in spirit.
        VQStd::string AliasText(VQStd::string_view alias)
        {
            const std::size_t end = alias.find('\0');
            const VQStd::string_view text = end == VQStd::string_view::npos ? alias : alias.substr(0, end);
            return VQStd::string(text.data(), text.size());
        }

        //! The text as it stands between the quotes of a string in JSON written by the DOM's writer: the texts are
        //! searched in that JSON, where a quote, a backslash or a control character is written escaped.
        VQStd::string JsonStringContent(const VQStd::string& text)
        {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
            // Without the quotes the writer put around it.
            return VQStd::string(buffer.GetString() + 1, buffer.GetSize() - 2);
        }

        bool IsSortComponent(const PrefabDomValue& component)
        {
            auto type = component.FindMember("$type");
            if (type == component.MemberEnd())
            {
                return false;
            }
            VQ::Uuid typeId = VQ::Uuid::CreateNull();
            VQ::JsonDeserializerSettings settings;
            settings.m_issueCallback = [](VQStd::string_view, VQ::JsonSerializationResult::ResultCode result, VQStd::string_view)
            {
                return result;
            };
            VQ::JsonSerialization::LoadTypeId(typeId, type->value, nullptr, "", settings);
            return typeId == EditorEntitySortComponentTypeId;
        }

        PrefabDomValue* FindEntityById(PrefabDom& dom, const EntityAlias& alias)
        {
            auto matches = [&alias](const PrefabDomValue& entity)
            {
                if (!entity.IsObject())
                {
                    return false;
                }
                auto id = entity.FindMember("Id");
                return id != entity.MemberEnd() && id->value.IsString() &&
                    VQStd::string_view(id->value.GetString(), id->value.GetStringLength()) == VQStd::string_view(alias);
            };
            if (PrefabDomValueReference container = PrefabDomUtils::FindPrefabDomValue(dom, PrefabDomUtils::ContainerEntityName);
                container && matches(container->get()))
            {
                return &container->get();
            }
            PrefabDomValueReference entities = PrefabDomUtils::FindPrefabDomValue(dom, PrefabDomUtils::EntitiesName);
            if (!entities || !entities->get().IsObject())
            {
                return nullptr;
            }
            for (auto& member : entities->get().GetObject())
            {
                if (matches(member.value))
                {
                    return &member.value;
                }
            }
            return nullptr;
        }
    } // namespace

    void PrefabPublicHandler::ReplaceOldAliases(VQStd::string& stringToReplace, VQStd::string_view oldAlias, VQStd::string_view newAlias)
    {
        const VQStd::string oldText = AliasText(oldAlias);
        if (oldText.empty())
        {
            // An entity filed under an empty name has an alias that every empty text and every empty pointer step
            // (each "//" in any text) also spells: rewriting them would corrupt the data, not follow the entity.
            return;
        }
        const VQStd::string newText = AliasText(newAlias);
        const VQStd::string oldQuoted = JsonStringContent(oldText);
        const VQStd::string newQuoted = JsonStringContent(newText);
        // A pointer step is the whole token between slashes (or up to the text's end), written escaped:
        // "/Wheel" must not rewrite the start of "/WheelCap".
        VQStd::string oldStep;
        PrefabDomUtils::AppendPointerToken(oldStep, oldText);
        oldStep = JsonStringContent(oldStep);
        VQStd::string newStep;
        PrefabDomUtils::AppendPointerToken(newStep, newText);
        newStep = JsonStringContent(newStep);

        // The steps inside one text, as it stands between its quotes.
        auto appendWithNewSteps = [&oldStep, &newStep](VQStd::string& out, VQStd::string_view content)
        {
            std::size_t done = 0;
            for (std::size_t found = content.find(oldStep); found != VQStd::string_view::npos; found = content.find(oldStep, found + 1))
            {
                const std::size_t end = found + oldStep.size();
                if (found < done || (end < content.size() && content[end] != '/'))
                {
                    continue;
                }
                out.append(content.data() + done, found - done);
                out += newStep;
                done = end;
            }
            out.append(content.data() + done, content.size() - done);
        };

        // Only the texts of the JSON are looked at, each as a whole: an alias may be any text, also one that the
        // JSON between the texts spells (a ',' or a ':'), or one standing inside a longer text after an escaped
        // quote.
        const VQStd::string_view text(stringToReplace);
        VQStd::string rewritten;
        rewritten.reserve(text.size());
        std::size_t position = 0;
        while (position < text.size())
        {
            const std::size_t open = text.find('"', position);
            if (open == VQStd::string_view::npos)
            {
                break;
            }
            rewritten.append(text.data() + position, open + 1 - position);
            std::size_t close = open + 1;
            while (close < text.size() && text[close] != '"')
            {
                close += text[close] == '\\' ? 2 : 1;
            }
            if (close >= text.size())
            {
                // An unterminated text is left as it is.
                position = open + 1;
                break;
            }
            const VQStd::string_view content = text.substr(open + 1, close - open - 1);
            if (content == oldQuoted)
            {
                rewritten += newQuoted;
            }
            else
            {
                appendWithNewSteps(rewritten, content);
            }
            rewritten += '"';
            position = close + 1;
        }
        rewritten.append(text.data() + std::min(position, text.size()), text.size() - std::min(position, text.size()));
        stringToReplace = std::move(rewritten);
    }

    void PrefabPublicHandler::UpdateLinkPatchesWithNewEntityAliases(
        PrefabDom& linkPatch, const VQStd::unordered_map<VQ::EntityId, VQStd::string>& oldEntityAliases, Instance& newParent)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        linkPatch.Accept(writer);
        VQStd::string text(buffer.GetString(), buffer.GetSize());

        for (const auto& [entityId, oldAlias] : oldEntityAliases)
        {
            std::optional<std::reference_wrapper<EntityAlias>> newAlias = newParent.GetEntityAlias(entityId);
            if (!newAlias)
            {
                // Without a new alias the old one stays: the patch keeps naming what it named.
                VQ_Assert(false, "Could not fetch entity alias for entity with id '%llu' during prefab creation.",
                    static_cast<unsigned long long>(VQ::u64(entityId)));
                continue;
            }
            ReplaceOldAliases(text, oldAlias, newAlias->get());
        }

        PrefabDom rewritten;
        rewritten.Parse(text.c_str(), text.size());
        if (!rewritten.HasParseError())
        {
            linkPatch.Swap(rewritten);
        }
    }

    void PrefabPublicHandler::AddNewEntityToSortOrder(
        Instance& owningInstance, PrefabDom& domToAddEntityUnder, const EntityAlias& parentEntityAlias, const EntityAlias& entityToAddAlias)
    {
        PrefabDomValue* parent = FindEntityById(domToAddEntityUnder, parentEntityAlias);
        if (!parent)
        {
            return;
        }
        EntityIdList selectedEntities;
        ToolsApplicationRequestBus::BroadcastResult(selectedEntities, &ToolsApplicationRequests::GetSelectedEntities);

        auto components = parent->FindMember("Components");
        if (components == parent->MemberEnd() || !components->value.IsObject())
        {
            return;
        }
        PrefabDomAllocator& allocator = domToAddEntityUnder.GetAllocator();
        for (auto& component : components->value.GetObject())
        {
            if (!component.value.IsObject() || !IsSortComponent(component.value))
            {
                continue;
            }
            auto order = component.value.FindMember("Child Entity Order");
            if (order == component.value.MemberEnd() || !order->value.IsArray())
            {
                continue;
            }

            VQStd::unordered_set<VQStd::string> selectedAliases;
            for (const VQ::EntityId& selected : selectedEntities)
            {
                if (std::optional<std::reference_wrapper<EntityAlias>> alias = owningInstance.GetEntityAlias(selected))
                {
                    selectedAliases.insert(alias->get());
                }
            }
            const auto& oldOrder = order->value.GetArray();
            for (const PrefabDomValue& element : oldOrder)
            {
                // A copy whose copied parent already lists it (the parent's order was rewritten to the copies).
                if (element.IsString() && VQStd::string_view(element.GetString(), element.GetStringLength()) == entityToAddAlias)
                {
                    return;
                }
            }
            rapidjson::SizeType insertAfter = oldOrder.Size();
            for (rapidjson::SizeType index = 0; index < oldOrder.Size(); ++index)
            {
                const PrefabDomValue& element = oldOrder[index];
                if (element.IsString() && selectedAliases.count(VQStd::string(element.GetString(), element.GetStringLength())) != 0)
                {
                    insertAfter = index;
                }
            }

            PrefabDomValue newOrder(rapidjson::kArrayType);
            auto newAlias = [&]()
            {
                return PrefabDomValue(entityToAddAlias.c_str(), static_cast<rapidjson::SizeType>(entityToAddAlias.size()), allocator);
            };
            for (rapidjson::SizeType index = 0; index < oldOrder.Size(); ++index)
            {
                newOrder.PushBack(PrefabDomValue(oldOrder[index], allocator), allocator);
                if (index == insertAfter)
                {
                    newOrder.PushBack(newAlias(), allocator);
                }
            }
            if (insertAfter == oldOrder.Size())
            {
                newOrder.PushBack(newAlias(), allocator);
            }
            order->value = std::move(newOrder);
            return;
        }
    }

    Instance* PrefabPublicHandler::GetParentInstance(Instance* instance)
    {
        if (!instance)
        {
            return nullptr;
        }
        InstanceOptionalReference parent = instance->GetParentInstance();
        return parent ? &parent->get() : nullptr;
    }

    Instance* PrefabPublicHandler::GetAncestorOfInstanceThatIsChildOfRoot(const Instance* ancestor, Instance* descendant)
    {
        for (Instance* current = descendant; current;)
        {
            Instance* parent = GetParentInstance(current);
            if (!parent)
            {
                return nullptr;
            }
            if (parent == ancestor)
            {
                return current;
            }
            current = parent;
        }
        return nullptr;
    }
} // namespace VqToolsFramework::Prefab
