#include <VqToolsFramework/AssetBrowser/Previewer/EmptyPreviewer.h>
#include <VqToolsFramework/AssetBrowser/Previewer/PreviewerFrame.h>

#include <Editor/EditorTestHost.h>

#include <QLabel>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;

    class CountingPreviewer : public Previewer
    {
    public:
        CountingPreviewer(const QString& name, QWidget* parent, int* displays) : Previewer(parent), m_name(name), m_displays(displays) {}
        void Clear() const override {}
        void Display(const AssetBrowserEntry*) override { ++*m_displays; }
        const QString& GetName() const override { return m_name; }
        QString m_name;
        int* m_displays;
    };

    class NamedFactory : public PreviewerFactory
    {
    public:
        explicit NamedFactory(QString name) : m_name(std::move(name)) {}
        Previewer* CreatePreviewer(QWidget* parent) const override { ++m_created; return new CountingPreviewer(m_name, parent, &m_displays); }
        bool IsEntrySupported(const AssetBrowserEntry*) const override { return true; }
        const QString& GetName() const override { return m_name; }
        QString m_name;
        mutable int m_created = 0;
        mutable int m_displays = 0;
    };

    class Plugin : public PreviewerRequestBus::Handler
    {
    public:
        explicit Plugin(const PreviewerFactory* factory) : m_factory(factory) { BusConnect(); }
        ~Plugin() override { BusDisconnect(); }
        const PreviewerFactory* GetPreviewerFactory(const AssetBrowserEntry*) const override { return m_factory; }
        const PreviewerFactory* m_factory;
    };

    class PreviewerFrameTest : public VqTest::EditorTest
    {
    protected:
        PreviewerFrame m_frame;
        const AssetBrowserEntry* m_entry = reinterpret_cast<const AssetBrowserEntry*>(0x10);
    };

    TEST_F(PreviewerFrameTest, WithoutFactoriesTheEmptyPreviewerStaysAndSaysSo)
    {
        Previewer* empty = m_frame.GetPreviewer();
        ASSERT_EQ(empty->GetName(), EmptyPreviewer::Name);
        m_frame.Clear();
        m_frame.Display(m_entry);
        EXPECT_EQ(m_frame.GetPreviewer(), empty);
        EXPECT_EQ(static_cast<EmptyPreviewer*>(empty)->GetTextLabel()->text(), QString::fromUtf8("无可用预览"));
        EXPECT_EQ(empty->parentWidget(), &m_frame);
    }

    TEST_F(PreviewerFrameTest, TheFirstFactoryWinsAndItsPreviewerIsReused)
    {
        NamedFactory none("Unused");
        Plugin silent(nullptr);
        NamedFactory first("Model"), second("Image");
        Plugin one(&first), two(&second);
        m_frame.Display(m_entry);
        m_frame.Display(m_entry);
        EXPECT_EQ(first.m_created, 1);
        EXPECT_EQ(first.m_displays, 2);
        EXPECT_EQ(second.m_created, 0);
        m_frame.Clear();
        EXPECT_EQ(m_frame.GetPreviewer()->GetName(), EmptyPreviewer::Name);
    }

    TEST_F(PreviewerFrameTest, AFactoryNamedLikeTheEmptyPreviewerReusesIt)
    {
        NamedFactory empty(EmptyPreviewer::Name);
        Plugin plugin(&empty);
        Previewer* before = m_frame.GetPreviewer();
        m_frame.Display(m_entry);
        EXPECT_EQ(m_frame.GetPreviewer(), before);
        EXPECT_EQ(empty.m_created, 0);
    }
    //! A plug-in's factory that fails to make its previewer.
    class FailingFactory : public NamedFactory
    {
    public:
        FailingFactory() : NamedFactory("Broken") {}
        Previewer* CreatePreviewer(QWidget*) const override { ++m_created; return nullptr; }
    };

    TEST_F(PreviewerFrameTest, AFactoryThatMakesNoPreviewerLeavesTheFrameOnTheEmptyPreviewer)
    {
        NamedFactory model("Model");
        FailingFactory broken;
        {
            Plugin plugin(&model);
            m_frame.Display(m_entry);
            ASSERT_EQ(m_frame.GetPreviewer()->GetName(), "Model");
        }
        Plugin plugin(&broken);
        for (int i = 0; i < 2; ++i)
        {
            m_frame.Display(m_entry);
            ASSERT_TRUE(m_frame.GetPreviewer());
            EXPECT_EQ(m_frame.GetPreviewer()->GetName(), EmptyPreviewer::Name);
        }
        EXPECT_EQ(broken.m_created, 2) << "each display asks again";
    }
} // namespace
