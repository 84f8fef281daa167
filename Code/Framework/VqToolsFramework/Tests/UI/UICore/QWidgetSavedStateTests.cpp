/*
 * Checks that a window's geometry can be captured, saved in three stream formats, loaded and
 * restored to another window. The other tests cover the two cases where nothing may change: a
 * state that holds no geometry, and a null window.
 */
#include <VqToolsFramework/UI/UICore/QWidgetSavedState.h>

#include "Common/RecordingTrace.h"
#include <Editor/EditorTestHost.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QWidget>

namespace
{
    using VqToolsFramework::QWidgetSavedState;

    class QWidgetSavedStateTest : public VqTest::EditorTest
    {
    };

    TEST_F(QWidgetSavedStateTest, AStateNeverCapturedLeavesTheWindowWhereItIs)
    {
        QWidget window;
        window.setGeometry(30, 40, 300, 200);
        // A new state holds no geometry bytes, and restoring from it must leave the window alone.
        QWidgetSavedState state;
        state.RestoreGeometry(&window);
        EXPECT_EQ(window.geometry(), QRect(30, 40, 300, 200));
    }

    TEST_F(QWidgetSavedStateTest, TheNextRunsWindowOpensWhereTheLastOneClosed)
    {
        // Both types have to be reflected into the context before the first save, since saving and
        // loading look up the layout of the class there.
        VQ::SerializeContext context;
        VQ::UserSettings::Reflect(&context);
        QWidgetSavedState::Reflect(&context);

        QWidgetSavedState state;
        {
            QWidget closing;
            closing.setGeometry(120, 90, 420, 260);
            state.CaptureGeometry(&closing);
        }
        // Two empty geometries would also compare equal after a round trip, so the loop proves
        // something only with bytes present.
        ASSERT_FALSE(state.m_windowGeometry.empty());

        for (auto type : {VQ::DataStream::StreamBinary, VQ::DataStream::StreamXml, VQ::DataStream::StreamJson})
        {
            VQStd::vector<VQ::u8> bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &state, QWidgetSavedState::RTTI_Type(), &context));
            VQ::IO::ByteContainerStream in(&bytes);
            QWidgetSavedState loaded;
            ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, QWidgetSavedState::RTTI_Type(), &loaded)) << type;
            EXPECT_EQ(loaded.m_windowGeometry, state.m_windowGeometry) << type;

            QWidget opening;
            // Starts at another place and size, so the expected 420 by 260 at (120, 90) can come
            // only from the restore.
            opening.setGeometry(0, 0, 50, 50);
            loaded.RestoreGeometry(&opening);
            EXPECT_EQ(opening.size(), QSize(420, 260)) << type;
            EXPECT_EQ(opening.pos(), QPoint(120, 90)) << type;
        }
    }

    TEST_F(QWidgetSavedStateTest, ANullWindowIsToldAndKeepsTheStoredGeometry)
    {
        VqTest::RecordingTrace trace;
        QWidgetSavedState state;
        // These bytes needn't be a valid geometry: they are a marker that shows whether a call
        // with a null window overwrote them.
        state.m_windowGeometry = {1, 2, 3};
        state.CaptureGeometry(nullptr);
        state.RestoreGeometry(nullptr);
        EXPECT_EQ(state.m_windowGeometry, (VQStd::vector<unsigned char>{1, 2, 3}));
        // The recorded messages are compared in call order, so each null call must report exactly
        // once.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{"Null widget passed in to QWidgetSavedState::CaptureGeometry",
                                                             "Null widget passed in to QWidgetSavedState::RestoreGeometry"}));
    }
} // namespace
