/*
 * Stands in for the source-control provider, so that the tests decide when and how each file query
 * is answered, and checks what keys, thumbnails and the cache do around those answers. An
 * announced file change or a direct update makes the thumbnail ask over the command bus; the fake
 * holds the callback until it is answered or destroyed. The allowance of one outstanding request
 * is shared by the whole process, so a request left open in one test would be felt in the next.
 * Signals from an answer arrive queued and need a pass of the event loop.
 */
#include <VqToolsFramework/Thumbnails/SourceControlThumbnail.h>

#include <Editor/EditorTestHost.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::Thumbnailer;
    using Callback = SourceControlResponseCallback;
    using BulkCallback = SourceControlResponseCallbackBulk;

    //! An active provider that keeps every file-information request until the test answers it.
    class HeldSourceControl
        : public SourceControlCommandBus::Handler
        , public SourceControlConnectionRequestBus::Handler
    {
    public:
        HeldSourceControl()
        {
            SourceControlCommandBus::Handler::BusConnect();
            SourceControlConnectionRequestBus::Handler::BusConnect();
        }
        ~HeldSourceControl() override
        {
            SourceControlCommandBus::Handler::BusDisconnect();
            SourceControlConnectionRequestBus::Handler::BusDisconnect();
        }
        void Answer(bool succeeded, bool writable)
        {
            // The list is moved out before any callback runs, so a callback that asks again adds
            // to a fresh m_held instead of growing the vector being walked. The callbacks
            // themselves are destroyed when this function returns.
            auto held = std::move(m_held);
            for (auto& [path, callback] : held)
            {
                SourceControlFileInfo info(path.c_str());
                if (writable)
                {
                    info.SetFlag(SourceControlFlags::Writeable);
                }
                callback(succeeded, info);
            }
        }

        void GetFileInfo(const char* path, const Callback& callback) override { m_held.emplace_back(path, callback); }
        bool IsActive() const override { return m_active; }

        // The remaining requests have empty bodies: they drop their callback at once and never
        // answer. Code under test that began to use one of them would wait for nothing here.
        void GetBulkFileInfo(const VQStd::unordered_set<VQStd::string>&, const BulkCallback&) override {}
        void RequestEdit(const char*, bool, const Callback&) override {}
        void RequestEditBulk(const VQStd::unordered_set<VQStd::string>&, bool, const BulkCallback&) override {}
        void RequestDelete(const char*, const Callback&) override {}
        void RequestDeleteExtended(const char*, bool, const Callback&) override {}
        void RequestDeleteBulk(const char*, const BulkCallback&) override {}
        void RequestDeleteBulkExtended(const char*, bool, const BulkCallback&) override {}
        void RequestRevert(const char*, const Callback&) override {}
        void RequestLatest(const char*, const Callback&) override {}
        void RequestRename(const char*, const char*, const Callback&) override {}
        void RequestRenameExtended(const char*, const char*, bool, const Callback&) override {}
        void RequestRenameBulk(const char*, const char*, const BulkCallback&) override {}
        void RequestRenameBulkExtended(const char*, const char*, bool, const BulkCallback&) override {}
        void EnableSourceControl(bool) override {}
        void EnableTrust(bool, VQStd::string) override {}
        void SetConnectionSetting(const char*, const char*, const SourceControlSettingCallback&) override {}
        void GetConnectionSetting(const char*, const SourceControlSettingCallback&) override {}

        bool m_active = true;
        // Requests in order of arrival. The path is kept as a std::string, since the pointer
        // handed to GetFileInfo need not outlive the call, and each entry owns its copy of the
        // callback.
        std::vector<std::pair<std::string, Callback>> m_held;
    };

    class SourceControlThumbnailTest : public VqTest::EditorTest
    {
    protected:
        // Answers whatever a test left open, so that the process-wide allowance is free for the
        // next test. By now the thumbnails local to the test body are gone, so these late answers
        // must cope with that too.
        void TearDown() override { m_provider.Answer(false, false); }
        HeldSourceControl m_provider;
    };

    TEST_F(SourceControlThumbnailTest, KeysCompareFileNamesExactly)
    {
        SourceControlThumbnailKey a("/p/File.txt"), b("/p/File.txt"), c("/p/file.txt");
        EXPECT_TRUE(a.Equals(&b));
        EXPECT_FALSE(a.Equals(&c));
        EXPECT_EQ(a.GetHash(), 0u);
    }

    TEST_F(SourceControlThumbnailTest, AnnouncedChangesAskForTheKeysFileInAnyCase)
    {
        // The doubled slash and the "." segment are deliberate: the announced paths below are
        // written plainly, so a match shows that paths are compared in a normalised form and not
        // as raw text.
        auto key = std::make_shared<SourceControlThumbnailKey>("/proj//assets/./A.png");
        SourceControlThumbnail thumbnail(key);
        struct Case { const char* announced; size_t requests; };
        for (const Case& c : { Case{ "/proj/assets/b.png", 0 }, Case{ "/PROJ/assets/a.PNG", 1 }, Case{ "/proj/assets/A.png", 1 } })
        {
            SourceControlThumbnailRequestBus::Broadcast(&SourceControlThumbnailRequests::FileStatusChanged, c.announced);
            EXPECT_EQ(m_provider.m_held.size(), c.requests) << c.announced;
            EXPECT_EQ(SourceControlThumbnail::ReadyForUpdate(), c.requests == 0);
            // Answering inside the loop empties m_held and frees the allowance, so each case
            // counts from zero: the two matching announcements each expect 1 request, not 1 and
            // then 2.
            m_provider.Answer(false, false);
        }
        m_provider.m_active = false;
        SourceControlThumbnailRequestBus::Broadcast(&SourceControlThumbnailRequests::FileStatusChanged, "/proj/assets/A.png");
        EXPECT_TRUE(m_provider.m_held.empty()) << "inactive source control is not asked";
    }

    TEST_F(SourceControlThumbnailTest, TheMetaObjectCastsToTheBusHandler)
    {
        SourceControlThumbnail thumbnail(std::make_shared<SourceControlThumbnailKey>("/a.txt"));
        QObject* object = &thumbnail;
        // The bus handler is a second base, so its address inside the object can differ from that
        // of the thumbnail. Comparing void pointers checks that the cast by name returns the
        // address of the base subobject and not merely that of the whole object.
        EXPECT_EQ(object->qt_metacast("SourceControlThumbnailRequestBus::Handler"),
            static_cast<void*>(static_cast<SourceControlThumbnailRequestBus::Handler*>(&thumbnail)));
        EXPECT_EQ(qobject_cast<SourceControlThumbnailRequestBus::Handler*>(object), &thumbnail);
        EXPECT_EQ(object->qt_metacast("VqToolsFramework::Thumbnailer::SourceControlThumbnail"), static_cast<void*>(&thumbnail));
    }

    TEST_F(SourceControlThumbnailTest, AnswersSetThePictureAndQueueAnUpdate)
    {
        auto key = std::make_shared<SourceControlThumbnailKey>("/a.txt");
        SourceControlThumbnail thumbnail(key);
        QSignalSpy updated(&thumbnail, &Thumbnail::ThumbnailUpdated);
        thumbnail.Update();
        ASSERT_EQ(m_provider.m_held.size(), 1u);
        EXPECT_EQ(m_provider.m_held[0].first, "/a.txt");
        // The file is reported writable although the request failed, so an empty picture shows
        // that the success flag is looked at before the file's flags.
        m_provider.Answer(false, true);
        EXPECT_TRUE(thumbnail.GetPixmap().isNull()) << "a failed request clears the picture";
        EXPECT_TRUE(SourceControlThumbnail::ReadyForUpdate());
        // The allowance is already free above, before any events run; only the update signal waits
        // for the event loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(updated.count(), 1);
    }

    TEST_F(SourceControlThumbnailTest, KeyRefreshIsRefusedWhileNotReadyBusyOrWithinFourMinutes)
    {
        auto key = std::make_shared<SourceControlThumbnailKey>("/a.txt");
        auto other = std::make_shared<SourceControlThumbnailKey>("/b.txt");
        SourceControlThumbnail thumbnail(key);
        // No thumbnailer takes part in this test, so the link from the key's request to the
        // thumbnail's update is made by hand. The other key gets no such link: its accepted
        // refresh sends no file query.
        QObject::connect(key.get(), &ThumbnailKey::ThumbnailUpdateRequested, &thumbnail, &Thumbnail::Update);
        QSignalSpy requested(key.get(), &ThumbnailKey::ThumbnailUpdateRequested);

        EXPECT_FALSE(key->UpdateThumbnail()) << "not ready";
        key->SetReady(true);
        other->SetReady(true);
        EXPECT_TRUE(key->UpdateThumbnail());
        EXPECT_EQ(requested.count(), 1);
        EXPECT_EQ(m_provider.m_held.size(), 1u);
        EXPECT_FALSE(other->UpdateThumbnail()) << "one outstanding request for the whole process";
        m_provider.Answer(true, true);
        // The allowance is free again after the answer, so this refusal comes from the time since
        // this key's last refresh. The other key has not been refreshed yet and is accepted at the
        // same moment.
        EXPECT_FALSE(key->UpdateThumbnail()) << "within four minutes";
        EXPECT_TRUE(other->UpdateThumbnail());
        EXPECT_EQ(requested.count(), 1);
    }

    TEST_F(SourceControlThumbnailTest, AnAnswerForAThumbnailGoneMeanwhileFreesTheNextRequest)
    {
        {
            // The inner scope destroys the thumbnail while the provider still holds its callback.
            // The answer after it must neither touch the dead object nor leave the allowance
            // taken.
            SourceControlThumbnail thumbnail(std::make_shared<SourceControlThumbnailKey>("/a.txt"));
            thumbnail.Update();
        }
        m_provider.Answer(true, true);
        EXPECT_TRUE(SourceControlThumbnail::ReadyForUpdate());
    }

    TEST_F(SourceControlThumbnailTest, ARequestTheProviderDropsUnansweredFreesTheNextRequest)
    {
        // As a provider that goes away with its queue: the callback is destroyed without ever being called.
        SourceControlThumbnail thumbnail(std::make_shared<SourceControlThumbnailKey>("/a.txt"));
        thumbnail.Update();
        ASSERT_EQ(m_provider.m_held.size(), 1u);
        EXPECT_FALSE(SourceControlThumbnail::ReadyForUpdate());
        m_provider.m_held.clear();
        EXPECT_TRUE(SourceControlThumbnail::ReadyForUpdate()) << "no answer can come for the dropped request";

        // A request dropped while a later one is outstanding leaves the later one counted.
        thumbnail.Update();
        // Update itself does not look at ReadyForUpdate, so two direct calls leave two requests
        // open. That is what makes it possible to drop the older one alone.
        thumbnail.Update();
        ASSERT_EQ(m_provider.m_held.size(), 2u);
        m_provider.m_held.erase(m_provider.m_held.begin());
        EXPECT_FALSE(SourceControlThumbnail::ReadyForUpdate());
        m_provider.Answer(true, true);
        EXPECT_TRUE(SourceControlThumbnail::ReadyForUpdate());
    }

    TEST_F(SourceControlThumbnailTest, CacheAcceptsOnlySourceControlKeys)
    {
        SourceControlThumbnailCache cache;
        SharedThumbnail thumbnail;
        // A plain key is refused, which in a thumbnailer leaves the question to the next provider;
        // a key of the source-control type is accepted whatever its path.
        EXPECT_FALSE(cache.GetThumbnail(std::make_shared<ThumbnailKey>(), thumbnail));
        EXPECT_TRUE(cache.GetThumbnail(std::make_shared<SourceControlThumbnailKey>("/x"), thumbnail));
        EXPECT_STREQ(cache.GetProviderName(), "SourceControl Thumbnails");
    }
} // namespace
