/*
 * Describes the component's settings for saving and editing, and turns them into a live input
 * context while the entity is active. Activation joins the request bus and then builds the
 * context; deactivation drops the context and then leaves the bus. The local user filter is kept
 * apart from the context: Init derives it from the player index, a bus request can replace it
 * later, and creation hands over whichever filter is current. Creation stops with an error on an
 * empty name, a taken name or an empty mapping list, and a later activation may then try again.
 */
#include <VqFramework/Input/Contexts/InputContextComponent.h>

#include <VqFramework/Input/Mappings/InputMappingAnd.h>
#include <VqFramework/Input/Mappings/InputMappingOr.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <limits>

namespace VqFramework
{
    namespace
    {
        constexpr VQ::u32 s_inputContextService = 0xA2734425;
    } // namespace

    // The context is dropped first and the configurations it was built from are deleted after it.
    // A null entry in the list does no harm, since delete ignores null.
    InputContextComponent::~InputContextComponent()
    {
        Deactivate();
        for (InputMapping::ConfigBase* config : m_inputMappingConfigs)
        {
            delete config;
        }
    }

    void InputContextComponent::Reflect(VQ::ReflectContext* context)
    {
        // The component's mapping list holds pointers to ConfigBase, so the base and the two
        // combining types are described before the field that refers to them.
        InputMapping::ConfigBase::Reflect(context);
        InputMappingAnd::Config::Reflect(context);
        InputMappingOr::Config::Reflect(context);

        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        // The strings are the names the values are stored under, so a member can be renamed freely
        // but a string cannot without affecting saved data.
        serialize->Class<InputContextComponent, VQ::Component>()
            ->Version(0)
            ->Field("Unique Name", &InputContextComponent::m_uniqueName)
            ->Field("Input Mappings", &InputContextComponent::m_inputMappingConfigs)
            ->Field("Local Player Index", &InputContextComponent::m_localPlayerIndex)
            ->Field("Input Listener Priority", &InputContextComponent::m_inputListenerPriority)
            ->Field("Consumes Processed Input", &InputContextComponent::m_consumesProcessedInput);
        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            const VQ::Crc32 spinBox(std::string_view("SpinBox"));
            edit->Class<InputContextComponent>("Input Context", "输入上下文是输入映射的集合，它将’原始’输入映射到自定义输入通道（即事件）。")
                ->ClassElement(VQ::Crc32(std::string_view("EditorData")), "")
                ->Attribute("AutoExpand", true)
                ->Attribute("Category", "Input")
                ->Attribute("AppearsInAddComponentMenu", VQ::Crc32(std::string_view("Game")))
                ->DataElement(0, &InputContextComponent::m_uniqueName, "Unique Name",
                    "输入上下文的名称，在所有活动的输入上下文和输入设备中是唯一的。\n如果其长度超过 InputDeviceId::MAX_NAME_LENGTH = 64，那么将会被截断。")
                ->DataElement(0, &InputContextComponent::m_inputMappingConfigs, "Input Mappings", "当输入上下文被激活时，将创建所有输入映射的列表。")
                ->Attribute("AutoExpand", true)
                ->DataElement(spinBox, &InputContextComponent::m_localPlayerIndex, "Local Player Index",
                    "此上下文将从中接收输入的本地玩家索引（基于0，-1表示所有控制器）。\n只有在本地用户id对应本地玩家索引的平台（如PC）上才能工作。\n"
                    "对于其他平台，必须在运行时使用已登录用户的id调用 SetLocalUserId。")
                ->Attribute("Min", -1)
                ->Attribute("Max", 3)
                ->DataElement(spinBox, &InputContextComponent::m_inputListenerPriority, "Input Listener Priority",
                    "用于相对于所有其他输入事件监听器对输入上下文进行排序的优先级。\n数字越大，优先级越高。")
                ->Attribute("Min", std::numeric_limits<VQ::s32>::min())
                ->Attribute("Max", std::numeric_limits<VQ::s32>::max())
                ->DataElement(VQ::Crc32(std::string_view("CheckBox")), &InputContextComponent::m_consumesProcessedInput, "Consumes Processed Input",
                    "输入上下文是否应消耗由其任何输入映射处理的输入？");
        }
    }

    void InputContextComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(s_inputContextService));
    }

    void InputContextComponent::Init()
    {
        // -1 becomes all bits set: every local user.
        SetLocalUserId(static_cast<VQ::u32>(m_localPlayerIndex));
    }

    // The player index is not read here but in Init, so a filter set over the bus lasts through a
    // deactivation and the next activation.
    void InputContextComponent::Activate()
    {
        // Active already: creating the context again would find its own device and call the name taken.
        // A context that could not be created is tried again.
        if (m_inputContext)
        {
            return;
        }
        InputContextComponentRequestBus::Handler::BusConnect(GetEntityId());
        CreateInputContext();
    }

    void InputContextComponent::Deactivate()
    {
        // The reset clears the pointer before it deletes the context. A listener of the mappings'
        // Ended events that calls SetLocalUserId meanwhile finds no context and changes just the
        // stored filter.
        ResetInputContext();
        InputContextComponentRequestBus::Handler::BusDisconnect();
    }

    void InputContextComponent::SetLocalUserId(VQ::u32 localUserId)
    {
        // The default index -1 arrives here as 4294967295 and removes the filter; index 0 builds
        // one that admits local user 0 from any channel of any device.
        if (localUserId == InputChannelEventFilter::AnyLocalUserId)
        {
            m_localUserIdFilter.reset();
        }
        else
        {
            m_localUserIdFilter = VQStd::make_shared<InputChannelEventFilterInclusionList>(
                InputChannelEventFilter::AnyChannelNameCrc32, InputChannelEventFilter::AnyDeviceNameCrc32, localUserId);
        }
        // A live context gets the new filter, or null, at once. Without one it waits in the member
        // until CreateInputContext passes it on.
        if (m_inputContext)
        {
            m_inputContext->SetFilter(m_localUserIdFilter);
        }
    }

    void InputContextComponent::CreateInputContext()
    {
        if (m_uniqueName.empty())
        {
            VQ_Error("InputContextComponent", false, "Cannot create input context with empty name.");
            return;
        }
        // The lookup goes by InputDeviceId, which cuts the name, so two names that differ only
        // after the 64th character count as the same.
        if (InputDeviceRequests::FindInputDevice(InputDeviceId(m_uniqueName.c_str())))
        {
            VQ_Error("InputContextComponent", false, "Cannot create input context '%s' with non-unique name.", m_uniqueName.c_str());
            return;
        }
        if (m_inputMappingConfigs.empty())
        {
            VQ_Error("InputContextComponent", false, "Cannot create input context '%s' with no input mappings.", m_uniqueName.c_str());
            return;
        }
        InputContext::InitData initData;
        initData.filter = m_localUserIdFilter;
        initData.priority = m_inputListenerPriority;
        initData.autoActivate = true;
        initData.consumesProcessedInput = m_consumesProcessedInput;
        // The context must exist before the loop, because each configuration adds its mapping to
        // it. It listens from construction on, so it is connected while still without mappings.
        m_inputContext = VQStd::make_unique<InputContext>(m_uniqueName.c_str(), initData);
        for (const InputMapping::ConfigBase* config : m_inputMappingConfigs)
        {
            // Null entries are skipped; a list of nothing but nulls passes the check above and
            // gives a context without mappings.
            if (config)
            {
                config->CreateInputMappingAndAddToContext(*m_inputContext);
            }
        }
    }
} // namespace VqFramework
