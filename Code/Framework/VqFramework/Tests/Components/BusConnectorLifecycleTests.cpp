// Classes whose start and stop connect to a bus and leave it, driven through every order of the two: the state is
// what the bus and the object answer, so a second connection, a leftover one or a lost one shows.

#include <VqFramework/Input/Events/InputTextEventListener.h>
#include <VqFramework/Spawnable/SpawnableMonitor.h>
#include <VqFramework/StreamingInstall/StreamingInstallBehaviorHandlers.h>
#include <VqFramework/StreamingInstall/StreamingInstallBus.h>
#include <VqFramework/Terrain/TerrainDataNotificationHandler.h>

#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    using namespace VqFramework;

    // Joins the bus's count with the object's own answer so that a disagreement shows. A
    // connection left behind reads "1 handlers, not connected", and a doubled one "2 handlers,
    // connected".
    std::string Handlers(std::size_t count, bool connected)
    {
        return std::to_string(count) + " handlers, " + (connected ? "connected" : "not connected");
    }

    // Only the connection matters here. No text is sent, so the filter's answer plays no part.
    struct TextListener : InputTextEventListener
    {
        bool OnInputTextEventFiltered(const VQStd::string&) override { return false; }
    };

    // Each block describes one class through four calls (make, start, stop and state) and hands
    // them to the matrix, which runs the orders. The count in the state covers the whole bus, so
    // handlers left over from elsewhere would change it.
    TEST(BusConnectorLifecycle, ConnectAndDisconnectInEveryOrderLeaveOneConnectionOrNone)
    {
        // Shared by all monitors the matrix makes. The lambdas hold it by reference, which works
        // because the matrix runs while it is in scope.
        const VQ::Data::AssetId spawnable(VQ::Uuid::CreateString("{7D6C1E2A-0000-4000-8000-00000000A001}"), 0);
        {
            SCOPED_TRACE("SpawnableMonitor");
            VqTest::LifecycleCalls<SpawnableMonitor> calls;
            calls.make = [] { return std::make_unique<SpawnableMonitor>(); };
            // The result of Connect is passed on as the answer of the start, so the matrix sees a
            // refused connection too.
            calls.start = [&](SpawnableMonitor& monitor) { return monitor.Connect(spawnable); };
            calls.stop = [](SpawnableMonitor& monitor) { monitor.Disconnect(); };
            // The loaded state is added to the text, so a monitor that wrongly kept or gained it
            // would differ.
            calls.state = [&](SpawnableMonitor& monitor)
            { return Handlers(VQ::Data::AssetBus::GetTotalNumOfEventHandlers(), monitor.IsConnected()) + (monitor.IsLoaded() ? ", loaded" : ""); };
            VqTest::RunLifecycleMatrix(calls);
        }
        {
            SCOPED_TRACE("InputTextEventListener");
            VqTest::LifecycleCalls<TextListener> calls;
            calls.make = [] { return std::make_unique<TextListener>(); };
            // The result of Connect is not used here, so the bus is asked whether anyone listens.
            calls.start = [](TextListener& listener)
            {
                listener.Connect();
                return InputTextNotificationBus::HasHandlers();
            };
            calls.stop = [](TextListener& listener) { listener.Disconnect(); };
            // Asks the handler base directly whether it is connected.
            calls.state = [](TextListener& listener)
            { return Handlers(InputTextNotificationBus::GetTotalNumOfEventHandlers(), listener.InputTextNotificationBus::Handler::BusIsConnected()); };
            VqTest::RunLifecycleMatrix(calls);
        }
        {
            SCOPED_TRACE("TerrainDataNotificationHandler");
            using Terrain::TerrainDataNotificationHandler;
            VqTest::LifecycleCalls<TerrainDataNotificationHandler> calls;
            calls.make = [] { return std::make_unique<TerrainDataNotificationHandler>(); };
            // Connect and Disconnect both get a null argument, so no id is named.
            calls.start = [](TerrainDataNotificationHandler& handler) { return handler.Connect(nullptr); };
            calls.stop = [](TerrainDataNotificationHandler& handler) { handler.Disconnect(nullptr); };
            calls.state = [](TerrainDataNotificationHandler& handler)
            { return Handlers(Terrain::TerrainDataNotificationBus::GetTotalNumOfEventHandlers(), handler.IsConnected()); };
            VqTest::RunLifecycleMatrix(calls);
        }
        {
            SCOPED_TRACE("StreamingInstallPackageNotificationBusBehaviorHandler");
            using StreamingInstall::StreamingInstallPackageNotificationBusBehaviorHandler;
            VqTest::LifecycleCalls<StreamingInstallPackageNotificationBusBehaviorHandler> calls;
            calls.make = [] { return std::make_unique<StreamingInstallPackageNotificationBusBehaviorHandler>(); };
            // The generic parameter only saves repeating the long class name; the type is fixed by
            // the template argument of the calls.
            calls.start = [](auto& handler) { return handler.Connect(nullptr); };
            calls.stop = [](auto& handler) { handler.Disconnect(nullptr); };
            calls.state = [](auto& handler)
            { return Handlers(StreamingInstall::StreamingInstallPackageNotificationBus::GetTotalNumOfEventHandlers(), handler.IsConnected()); };
            VqTest::RunLifecycleMatrix(calls);
        }
    }
} // namespace
