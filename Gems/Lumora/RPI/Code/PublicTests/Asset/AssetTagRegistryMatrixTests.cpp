#include <Lumora/RPI.Public/Image/ImageTagSystemComponent.h>
#include <Lumora/RPI.Public/Model/ModelTagSystemComponent.h>

#include <VqCore/Component/TickBus.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// The image and the model tag registries answer the same bus templates from the same table, so one set of
// tables runs over both.
namespace
{
    using namespace VQ::RPI;
    using VQ::Name;

    template<class Registry, class AssetT>
    struct Tagged
    {
        using Component = Registry;
        using Asset = AssetT;
        using Bus = AssetTagBus<AssetT>;
        using NotificationBus = AssetTagNotificationBus<AssetT>;
    };

    using RegistryTypes = ::testing::Types<Tagged<ImageTagSystemComponent, ImageAsset>, Tagged<ModelTagSystemComponent, ModelAsset>>;

    template<class T>
    class AssetTagRegistryMatrixTest : public ::testing::Test
    {
    protected:
        ~AssetTagRegistryMatrixTest() override { VQ::SystemTickBus::ClearQueuedEvents(); }

        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
    };
    TYPED_TEST_SUITE(AssetTagRegistryMatrixTest, RegistryTypes);

    //! Hears the quality announcements of one tag and passes each to its callback.
    template<class T>
    class Listener : public T::NotificationBus::Handler
    {
    public:
        Listener(const char* tag, std::function<void()> callback)
            : m_callback(std::move(callback))
        {
            this->BusConnect(Name(tag));
        }
        ~Listener() override { this->BusDisconnect(); }
        void OnAssetTagQualityUpdated(AssetQuality) override { m_callback(); }

    private:
        std::function<void()> m_callback;
    };

    //! What the bus answers, as a caller sees the registry: nothing at all while it is not connected.
    template<class T>
    std::string Answers()
    {
        std::string text = "handlers=" + std::to_string(T::Bus::GetTotalNumOfEventHandlers());
        VQStd::vector<Name> tags;
        T::Bus::BroadcastResult(tags, &AssetTagInterface<typename T::Asset>::GetTags);
        for (const Name& tag : tags)
        {
            AssetQuality quality = 0;
            T::Bus::BroadcastResult(quality, &AssetTagInterface<typename T::Asset>::GetQuality, tag);
            text += " " + std::string(tag.GetStringView()) + "@" + std::to_string(quality);
        }
        return text;
    }

    // The tags are the component's reflected data and are kept through a stop, as a component's settings are;
    // what a stop ends is the bus, so the table judges by what the bus answers and has no use row.
    TYPED_TEST(AssetTagRegistryMatrixTest, ActivatingAndDeactivatingInEveryOrderConnectsTheBusOnce)
    {
        using Component = typename TypeParam::Component;
        VqTest::LifecycleCalls<Component> calls;
        calls.make = [] { return std::make_unique<Component>(); };
        calls.start = [](Component& registry)
        {
            registry.Activate();
            return true;
        };
        calls.stop = [](Component& registry) { registry.Deactivate(); };
        calls.state = [](Component&) { return Answers<TypeParam>(); };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(TypeParam::Bus::GetTotalNumOfEventHandlers(), 0u) << "a destroyed registry left its handler on the bus";
    }

    //! A registry with one tag whose quality each trigger changes: an unchanged quality tells nobody.
    template<class T>
    struct TagWithAsset
    {
        TagWithAsset()
        {
            m_registry->Activate();
            m_registry->RegisterTag(Name("lod"));
            m_registry->RegisterAsset(Name("lod"), VQ::Data::AssetId(VQ::Uuid::CreateName("rock"), 0));
        }
        ~TagWithAsset()
        {
            if (m_registry)
            {
                m_registry->Deactivate();
            }
        }
        std::unique_ptr<typename T::Component> m_registry = std::make_unique<typename T::Component>();
        AssetQuality m_next = 1;
    };

    TYPED_TEST(AssetTagRegistryMatrixTest, AQualityListenerMayDoAnythingFromInsideTheAnnouncement)
    {
        using Subject = TagWithAsset<TypeParam>;
        using Calls = VqTest::CallbackCalls<Subject>;
        Calls calls;
        calls.make = [] { return std::make_unique<Subject>(); };
        calls.subscribe = [](Subject&, std::function<void()> callback) -> typename Calls::Token
        {
            return std::make_shared<Listener<TypeParam>>("lod", std::move(callback));
        };
        calls.trigger = [](Subject& subject)
        {
            if (subject.m_registry)
            {
                subject.m_registry->SetQuality(Name("lod"), subject.m_next++);
            }
        };
        calls.ask = [](Subject& subject) { subject.m_registry->GetQuality(Name("lod")); };
        // A quality set from inside an announcement is the newest, and every listener hears it; the older one is
        // told to nobody after that, so the inner call is the only round the other listener hears.
        calls.sameOperationSupersededFromInside = true;
        VqTest::RunCallbackMatrix(calls);
    }
} // namespace
