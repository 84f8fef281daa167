#include <Lumora/RPI.Public/Shader/ShaderSystem.h>

#include <Lumora/RPI.Public/Shader/Shader.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroupPool.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Lumora/RHI.Reflect/HandleReflect.h>
#include <Lumora/RPI.Reflect/Shader/ShaderStageType.h>
#include <Lumora/RPI.Reflect/Shader/PrecompiledShaderAssetSourceData.h>
#include <Lumora/RPI.Reflect/Shader/ShaderInputContract.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroup.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupHints.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOutputContract.h>
#include <Lumora/RPI.Reflect/Shader/ShaderReloadDebugTracker.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantAsset.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantTreeAsset.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <algorithm>
#include <mutex>
#include <vector>
#include <utility>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* SystemWindow = "ShaderSystem";

        //! A database whose instances are made from a shader asset and a parameter, and deleted plainly.
        //! True when this call made the database; one that exists already is reported by the database and kept.
        template<class T>
        bool CreateShaderInstanceDatabase(const VQ::Uuid& assetType, bool checkAssetIds)
        {
            const bool existed = VQ::Data::InstanceDatabase<T>::IsReady();
            VQ::Data::InstanceHandler<T> handler;
            handler.m_createFunctionWithParam = [](VQ::Data::AssetData* assetData, const VQStd::any* param)
            {
                return T::CreateInternal(*static_cast<ShaderAsset*>(assetData), param);
            };
            handler.m_deleteFunction = [](T* instance) { delete instance; };
            VQ::Data::InstanceDatabase<T>::Create(assetType, handler, checkAssetIds);
            return !existed;
        }
    } // namespace

    void ShaderSystem::Reflect(VQ::ReflectContext* context)
    {
        // The layout reflects its option descriptors first; reflecting them here as well would register them twice.
        ShaderOptionGroupLayout::Reflect(context);
        ShaderOptionGroupHints::Reflect(context);
        ShaderOptionGroup::Reflect(context);
        ShaderVariantId::Reflect(context);
        // The stored form of the stable id comes with the variant tree's nodes, which hold it; scripts get it here.
        if (VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            ShaderVariantStableId::Reflect(context);
        }
        ShaderAsset::Reflect(context);
        ShaderInputContract::Reflect(context);
        ShaderOutputContract::Reflect(context);
        ShaderVariantAsset::Reflect(context);
        ShaderVariantTreeAsset::Reflect(context);
        ReflectShaderStageType(context);
        PrecompiledShaderAssetSourceData::Reflect(context);
    }

    void ShaderSystem::GetAssetHandlers(AssetHandlerList& handlers)
    {
        const auto add = [&handlers](auto handler)
        {
            handler->Register();
            handlers.emplace_back(std::move(handler));
        };
        add(std::make_unique<ShaderAssetHandler>());
        add(std::make_unique<ShaderVariantAssetHandler>());
        add(std::make_unique<ShaderVariantTreeAssetHandler>());
    }

    namespace
    {
        //! The loaders of the live shader systems: the finder may pass from one to another, never from a loader that
        //! some other owner runs.
        std::mutex s_systemLoadersMutex;
        std::vector<const IShaderVariantFinder*> s_systemLoaders;

        bool IsSystemLoader(const IShaderVariantFinder* finder)
        {
            std::lock_guard<std::mutex> lock(s_systemLoadersMutex);
            return std::find(s_systemLoaders.begin(), s_systemLoaders.end(), finder) != s_systemLoaders.end();
        }
    } // namespace

    ShaderSystem::ShaderSystem()
    {
        std::lock_guard<std::mutex> lock(s_systemLoadersMutex);
        s_systemLoaders.push_back(&m_variantLoader);
    }

    ShaderSystem::~ShaderSystem()
    {
        {
            std::lock_guard<std::mutex> lock(s_systemLoadersMutex);
            s_systemLoaders.erase(std::find(s_systemLoaders.begin(), s_systemLoaders.end(), &m_variantLoader));
        }
        if (m_destroyedWhileSignalling != nullptr)
        {
            *m_destroyedWhileSignalling = true;
        }
        Shutdown();
        if (m_tookFinder)
        {
            VQ::Interface<IShaderVariantFinder>::Unregister(&m_variantLoader);
        }
    }

    void ShaderSystem::Init()
    {
        // A second start would find its own registration and databases taken and let go of both, so its stop
        // would leave the registry pointing at it and the databases behind.
        if (m_initialized && m_registered)
        {
            VQ_Warning(SystemWindow, false, "Init called on a running shader system; nothing changes");
            return;
        }
        if (m_initialized)
        {
            // Refused while another system ran: that one may be gone now. What the refused start holds (its own
            // loader, no registration, none of the databases) is let go, and the start is made again.
            Shutdown();
        }
        m_variantLoader.Init();
        const auto registered = VQ::Interface<ShaderSystemInterface>::Register(this);
        m_registered = registered.IsSuccess();
        if (!m_registered)
        {
            VQ_Error(SystemWindow, false, "%s", registered.GetError().c_str());
        }
        else if (IShaderVariantFinder* finder = VQ::Interface<IShaderVariantFinder>::Get(); finder != &m_variantLoader)
        {
            // A system constructed while another lived was refused as the finder, and the finder still registered is
            // that stopped system's loader, which takes no requests: the running system's loader must answer them.
            if (finder == nullptr || IsSystemLoader(finder))
            {
                if (finder != nullptr)
                {
                    VQ::Interface<IShaderVariantFinder>::Unregister(finder);
                }
                m_tookFinder = VQ::Interface<IShaderVariantFinder>::Register(&m_variantLoader).IsSuccess() || m_tookFinder;
            }
        }
        m_ownsShaderDatabase = CreateShaderInstanceDatabase<Shader>(ShaderAsset::RTTI_Type(), true);
        m_ownsGroupDatabase = CreateShaderInstanceDatabase<ShaderResourceGroup>(VQ::VqTypeInfo<ShaderResourceGroup>::Uuid(), false);
        m_ownsPoolDatabase = CreateShaderInstanceDatabase<ShaderResourceGroupPool>(VQ::VqTypeInfo<ShaderResourceGroupPool>::Uuid(), false);
        m_initialized = true;
        ShaderReloadDebugTracker::MakeReady();
    }

    void ShaderSystem::Shutdown()
    {
        if (!m_initialized)
        {
            return;
        }
        m_initialized = false;
        // The tracker's variables are process-wide: a system refused while another runs stops only what it owns, or
        // it would drop the running system's tracker settings with it.
        if (m_registered)
        {
            ShaderReloadDebugTracker::Shutdown();
        }
        // Only the databases this system made: a refused second system must not take the first one's away.
        if (std::exchange(m_ownsShaderDatabase, false))
        {
            VQ::Data::InstanceDatabase<Shader>::Destroy();
        }
        if (std::exchange(m_ownsGroupDatabase, false))
        {
            VQ::Data::InstanceDatabase<ShaderResourceGroup>::Destroy();
        }
        if (std::exchange(m_ownsPoolDatabase, false))
        {
            VQ::Data::InstanceDatabase<ShaderResourceGroupPool>::Destroy();
        }
        if (m_registered)
        {
            const auto unregistered = VQ::Interface<ShaderSystemInterface>::Unregister(this);
            if (!unregistered.IsSuccess())
            {
                VQ_Error(SystemWindow, false, "%s", unregistered.GetError().c_str());
            }
            m_registered = false;
        }
        m_variantLoader.Shutdown();
    }

    void ShaderSystem::SetGlobalShaderOption(const VQ::Name& shaderOptionName, ShaderOptionValue value)
    {
        auto found = m_globalOptionValues.find(shaderOptionName);
        if (found != m_globalOptionValues.end())
        {
            if (found->second == value)
            {
                return;
            }
            found->second = value;
        }
        else
        {
            m_globalOptionValues.emplace(shaderOptionName, value);
        }
        // Signalled at once from inside a handler, the change would reach the later handlers before the one they are
        // still to hear, and they would be left with the older value: it is signalled after the running signal instead.
        if (m_signallingGlobalOption)
        {
            if (std::find(m_globalOptionsChangedMeanwhile.begin(), m_globalOptionsChangedMeanwhile.end(), shaderOptionName) ==
                m_globalOptionsChangedMeanwhile.end())
            {
                m_globalOptionsChangedMeanwhile.push_back(shaderOptionName);
            }
            return;
        }
        m_signallingGlobalOption = true;
        bool destroyed = false;
        m_destroyedWhileSignalling = &destroyed;
        // A handler that throws ends the signal but not the signalling: left set, every later change would wait for a
        // signal that never comes, and the destructor would write to this call's frame, gone by then. Changes made
        // meanwhile stay listed for the next signal.
        struct SignallingEnd
        {
            ShaderSystem& m_system;
            const bool& m_destroyed;
            ~SignallingEnd()
            {
                if (!m_destroyed)
                {
                    m_system.m_destroyedWhileSignalling = nullptr;
                    m_system.m_signallingGlobalOption = false;
                }
            }
        } signallingEnd{ *this, destroyed };
        m_globalOptionChangedEvent.Signal(shaderOptionName, value);
        if (destroyed)
        {
            return;
        }
        // Each change is taken off the list before it is signalled, so that a handler changing the same option again
        // puts it back for a signal of its own; and the value is copied, so that every handler of one signal hears
        // the same value, not a later one set by a handler before it.
        // Handlers that undo each other's change would keep this going for ever: past a bound it stops, reported.
        constexpr std::size_t MaxDelayedSignals = 1024;
        std::size_t delayedSignals = 0;
        while (!m_globalOptionsChangedMeanwhile.empty())
        {
            if (++delayedSignals > MaxDelayedSignals)
            {
                VQ_Error(SystemWindow, false, "Global shader option %s is still changed by the handlers of its change after %zu signals; it is signalled no more",
                    m_globalOptionsChangedMeanwhile.front().GetCStr(), MaxDelayedSignals);
                m_globalOptionsChangedMeanwhile.clear();
                break;
            }
            const VQ::Name name = m_globalOptionsChangedMeanwhile.front();
            m_globalOptionsChangedMeanwhile.erase(m_globalOptionsChangedMeanwhile.begin());
            const ShaderOptionValue current = m_globalOptionValues[name];
            m_globalOptionChangedEvent.Signal(name, current);
            if (destroyed)
            {
                return;
            }
        }
    }

    ShaderOptionValue ShaderSystem::GetGlobalShaderOption(const VQ::Name& shaderOptionName)
    {
        const auto found = m_globalOptionValues.find(shaderOptionName);
        return found != m_globalOptionValues.end() ? found->second : ShaderOptionValue();
    }

    void ShaderSystem::Connect(GlobalShaderOptionUpdatedEvent::Handler& handler)
    {
        handler.Connect(m_globalOptionChangedEvent);
    }
} // namespace VQ::RPI
