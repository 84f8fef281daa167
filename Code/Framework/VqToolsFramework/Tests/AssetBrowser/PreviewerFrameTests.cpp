/*
 * Checks which previewer the preview frame shows as plug-ins come and go and as previewers are
 * installed, deleted or missing. A Plugin connects to the request bus and answers with a factory;
 * the frame asks the bus on Display, and the factory makes a CountingPreviewer that counts how
 * often it is shown. The counters live in the factory, so a factory must outlive its Plugin and
 * the last Display of its previewers. Whatever happens, the frame is expected to end on a
 * previewer of its own, the empty one when nothing else fits.
 */
#include <VqToolsFramework/AssetBrowser/Previewer/EmptyPreviewer.h>
#include <VqToolsFramework/AssetBrowser/Previewer/PreviewerFrame.h>

#include <Editor/EditorTestHost.h>

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;

    class CountingPreviewer : public Previewer
    {
    public:
        // The name is copied because GetName returns a reference to it, while the counter stays
        // with the caller and must outlive the last Display.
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
        // Mutable because CreatePreviewer is const; the address of the display counter goes to
        // each previewer made, so the count adds up over all of them.
        mutable int m_created = 0;
        mutable int m_displays = 0;
    };

    class Plugin : public PreviewerRequestBus::Handler
    {
    public:
        // A null factory is allowed and stands for a plug-in that has no previewer for the entry.
        explicit Plugin(const PreviewerFactory* factory) : m_factory(factory) { BusConnect(); }
        ~Plugin() override { BusDisconnect(); }
        const PreviewerFactory* GetPreviewerFactory(const AssetBrowserEntry*) const override { return m_factory; }
        const PreviewerFactory* m_factory;
    };

    class PreviewerFrameTest : public VqTest::EditorTest
    {
    protected:
        PreviewerFrame m_frame;
        // A non-null address with no entry behind it: the fakes ignore their entry argument, and
        // nothing may read through it.
        const AssetBrowserEntry* m_entry = reinterpret_cast<const AssetBrowserEntry*>(0x10);
    };

    TEST_F(PreviewerFrameTest, WithoutFactoriesTheEmptyPreviewerStaysAndSaysSo)
    {
        Previewer* empty = m_frame.GetPreviewer();
        ASSERT_EQ(empty->GetName(), EmptyPreviewer::Name);
        m_frame.Clear();
        m_frame.Display(m_entry);
        // The same pointer, not just the same name: neither Clear nor Display may replace the
        // empty previewer by another one.
        EXPECT_EQ(m_frame.GetPreviewer(), empty);
        EXPECT_EQ(static_cast<EmptyPreviewer*>(empty)->GetTextLabel()->text(), QString::fromUtf8("无可用预览"));
        EXPECT_EQ(empty->parentWidget(), &m_frame);
    }

    TEST_F(PreviewerFrameTest, TheFirstFactoryWinsAndItsPreviewerIsReused)
    {
        NamedFactory none("Unused");
        // A plug-in that answers null must not end the search for a factory.
        Plugin silent(nullptr);
        NamedFactory first("Model"), second("Image");
        Plugin one(&first), two(&second);
        m_frame.Display(m_entry);
        m_frame.Display(m_entry);
        // Two displays of one entry make one previewer and show it twice, because the factory's
        // name matches the previewer already shown.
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
        // Reuse goes by name, so this factory is never asked to make a previewer.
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
            // The inner scope disconnects this plug-in, so that afterwards the broken factory is
            // the only one answering while a "Model" previewer is still shown.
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
        // The empty previewer's name is not "Broken", so there is nothing to reuse and two
        // displays make two attempts.
        EXPECT_EQ(broken.m_created, 2) << "each display asks again";
    }
} // namespace

namespace
{
    //! Ways a previewer handed to the frame can stop being one the frame may delete.
    struct PreviewerInstallCase
    {
        const char* name;
        bool installAgain; //!< the current previewer is installed once more
        bool deleteElsewhere; //!< its owner-to-be deletes it behind the frame's back
        bool installNone;
    };

    class PreviewerFrameInstallTest
        : public PreviewerFrameTest
        , public ::testing::WithParamInterface<PreviewerInstallCase>
    {
    };

    TEST_P(PreviewerFrameInstallTest, TheFrameNeverKeepsOrDeletesAPreviewerThatIsGone)
    {
        const PreviewerInstallCase& c = GetParam();
        int displays = 0;
        // A QPointer turns null when its object is destroyed, which lets the test see a deletion
        // by the frame without touching freed memory.
        QPointer<Previewer> previewer = new CountingPreviewer("Model", nullptr, &displays);
        m_frame.InstallPreviewer(previewer);
        if (c.installAgain)
        {
            m_frame.InstallPreviewer(previewer);
            // Replacing a previewer deletes the old one, so installing the same one must not count
            // as a replacement.
            ASSERT_FALSE(previewer.isNull()) << "installing the shown previewer again keeps it";
            EXPECT_EQ(m_frame.GetPreviewer(), previewer.data());
            EXPECT_EQ(previewer->parentWidget(), &m_frame);
        }
        if (c.deleteElsewhere)
        {
            delete previewer.data();
            // The frame has to notice the deletion by itself and answer null, not a stale pointer.
            EXPECT_EQ(m_frame.GetPreviewer(), nullptr);
        }
        if (c.installNone)
        {
            m_frame.InstallPreviewer(nullptr);
            ASSERT_TRUE(m_frame.GetPreviewer()) << "the frame always shows a previewer";
            EXPECT_EQ(m_frame.GetPreviewer()->GetName(), EmptyPreviewer::Name);
        }
        // Clear runs in each case, also after the shown previewer is gone, and must bring back an
        // empty previewer that the frame owns.
        m_frame.Clear();
        ASSERT_TRUE(m_frame.GetPreviewer());
        EXPECT_EQ(m_frame.GetPreviewer()->GetName(), EmptyPreviewer::Name);
        EXPECT_EQ(m_frame.GetPreviewer()->parentWidget(), &m_frame);
    }

    INSTANTIATE_TEST_SUITE_P(PreviewerFrame, PreviewerFrameInstallTest,
        ::testing::Values(PreviewerInstallCase{ "InstalledTwice", true, false, false }, PreviewerInstallCase{ "DeletedElsewhere", false, true, false },
            PreviewerInstallCase{ "NoneInstalled", false, false, true }),
        [](const ::testing::TestParamInfo<PreviewerInstallCase>& info) { return std::string(info.param.name); });
} // namespace
