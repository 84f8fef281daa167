#pragma once
// The asset browser's preview panel as a view's test sees it: it counts the
// requests to show nothing.

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>

namespace VqTest
{
    class PreviewRecorder : public VqToolsFramework::AssetBrowser::AssetBrowserPreviewRequestBus::Handler
    {
    public:
        PreviewRecorder() { BusConnect(); }
        ~PreviewRecorder() override { BusDisconnect(); }
        void ClearPreview() override { ++m_clears; }
        int m_clears = 0;
    };
} // namespace VqTest
