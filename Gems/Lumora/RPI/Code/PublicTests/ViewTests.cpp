/*
 * Checks a View on its own: the matrices it derives, the events it announces, its draw and object
 * lists, sort keys and flags. Setting a camera, world-to-view or projection matrix recomputes the
 * products and then runs the connected handlers, with world-to-view announced ahead of
 * world-to-clip. Handlers may call back into the view or drop its last reference, so two tests run
 * such actions from inside an announcement. Jitter takes effect in UpdateSrg, and the lists have
 * to be finalized before they are read.
 */
#include <Lumora/RPI.Public/View.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/CallbackMatrix.h>

#include <Lumora/RHI/DrawItem.h>

#include <VqCore/Math/MathUtils.h>
#include <VqCore/Math/MatrixUtils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::Matrix4x4;
        using VQ::RPI::View;
        using VQ::RPI::ViewPtr;

        // Builds a matrix row by row from nested lists. Elements not listed stay zero. Nothing
        // limits the lists, so a caller must pass at most four rows of four values.
        Matrix4x4 Rows(std::initializer_list<std::initializer_list<float>> rows)
        {
            Matrix4x4 m = Matrix4x4::CreateZero();
            int row = 0;
            for (const auto& values : rows)
            {
                int column = 0;
                for (float value : values)
                {
                    m.SetElement(row, column++, value);
                }
                ++row;
            }
            return m;
        }

        // The projection a new camera view is expected to have: 90 degrees, aspect ratio 1, near
        // plane 0.1, far plane 1000, with reverse depth. With that angle and ratio the x and y
        // scales are both 1, which keeps the expected numbers in the tests simple.
        Matrix4x4 DefaultProjection()
        {
            Matrix4x4 projection = Matrix4x4::CreateIdentity();
            VQ::MakePerspectiveFovMatrixRH(projection, VQ::Constants::HalfPi, 1.0f, 0.1f, 1000.0f, true);
            return projection;
        }

        class ViewTest : public ::testing::Test
        {
        protected:
            //! Records, in order, which of the view's events fired ("view" or "clip").
            void Watch(View& view)
            {
                // The handlers are members because the view takes them by reference and they must
                // live on after this function. Calling Watch again replaces both, so one view is
                // watched at a time.
                m_viewHandler = View::MatrixChangedEvent::Handler([this](const Matrix4x4&) { m_events.push_back("view"); });
                m_clipHandler = View::MatrixChangedEvent::Handler([this](const Matrix4x4&) { m_events.push_back("clip"); });
                view.ConnectWorldToViewMatrixChangedHandler(m_viewHandler);
                view.ConnectWorldToClipMatrixChangedHandler(m_clipHandler);
            }

            // Comes first so that it is destroyed last, after the trace and the handlers.
            VqTest::NameDictionaryScope m_names;
            VqTest::RecordingTrace m_trace;
            std::vector<std::string> m_events;
            View::MatrixChangedEvent::Handler m_viewHandler;
            View::MatrixChangedEvent::Handler m_clipHandler;
        };
    } // namespace

    TEST_F(ViewTest, ANewViewLooksFromTheOriginThroughAReverseDepthPerspective)
    {
        ViewPtr view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        EXPECT_EQ(view->GetName(), VQ::Name("Camera"));
        EXPECT_EQ(view->GetUsageFlags(), View::UsageCameraView);
        EXPECT_TRUE(view->GetWorldToViewMatrix().IsClose(Matrix4x4::CreateIdentity()));
        EXPECT_TRUE(view->GetViewToClipMatrix().IsClose(DefaultProjection()));
        EXPECT_TRUE(view->GetWorldToClipMatrix().IsClose(DefaultProjection()));
        // The tolerance is wider than the default because the inverse of a projection reaching
        // from 0.1 to 1000 loses float precision.
        EXPECT_TRUE((view->GetClipToViewMatrix() * view->GetViewToClipMatrix()).IsClose(Matrix4x4::CreateIdentity(), 1e-3f));
        // For near 0.1 and far 1000 the four values are far, near, near times far, and near minus
        // far: 1000, 0.1, 100 and -999.9.
        const VQ::Vector4 linearize = view->GetLinearizeDepthConstants();
        EXPECT_NEAR(linearize.GetX(), 1000.0f, 0.05f);
        EXPECT_NEAR(linearize.GetY(), 0.1f, 1e-5f);
        EXPECT_NEAR(linearize.GetZ(), 100.0f, 0.01f);
        EXPECT_NEAR(linearize.GetW(), -999.9f, 0.05f);
        // With x and y scales of 1, these turn a 0 to 1 screen coordinate into a view-space slope:
        // x is 2u - 1 and y is -2v + 1, so the centre (0.5, 0.5) gives (0, 0).
        const VQ::Vector4 unprojection = view->GetUnprojectionConstants();
        EXPECT_NEAR(unprojection.GetX(), 2.0f, 1e-5f);
        EXPECT_NEAR(unprojection.GetY(), -2.0f, 1e-5f);
        EXPECT_NEAR(unprojection.GetZ(), -1.0f, 1e-5f);
        EXPECT_NEAR(unprojection.GetW(), 1.0f, 1e-5f);

        ViewPtr eye = View::CreateView(VQ::Name("Eye"), View::UsageCameraView | View::UsageXrEye);
        EXPECT_TRUE(eye->GetViewToClipMatrix().IsClose(Matrix4x4::CreateIdentity())) << "an eye waits for its display's projection";
        EXPECT_TRUE(m_trace.Asserts().empty());

        // An empty name raises an assertion, but construction carries on and the matrices get
        // their defaults.
        View unnamed(VQ::Name(), View::UsageNone);
        EXPECT_TRUE(m_trace.HasAssert("invalid name"));
        EXPECT_TRUE(unnamed.GetWorldToViewMatrix().IsClose(Matrix4x4::CreateIdentity())) << "the view is still made";
    }

    TEST_F(ViewTest, CameraTransformsTurnTheEnginesYForwardIntoMinusZ)
    {
        ViewPtr view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        view->SetCameraTransform(VQ::Matrix3x4::CreateIdentity());
        // The third column is (0, -1, 0), so the view's forward direction (0, 0, -1) becomes (0,
        // 1, 0) in the world. The matrix below is the inverse, here simply the transpose.
        EXPECT_TRUE(view->GetViewToWorldMatrix().IsClose(Rows({ { 1, 0, 0, 0 }, { 0, 0, -1, 0 }, { 0, 1, 0, 0 }, { 0, 0, 0, 1 } })));
        EXPECT_TRUE(view->GetWorldToViewMatrix().IsClose(Rows({ { 1, 0, 0, 0 }, { 0, 0, 1, 0 }, { 0, -1, 0, 0 }, { 0, 0, 0, 1 } })));
        // The added axis turn is taken out again when the camera transform is read, so callers get
        // back the rotation they set.
        EXPECT_TRUE(view->GetCameraTransform().GetRotation().IsIdentity(1e-5f));
        EXPECT_FLOAT_EQ(view->GetCameraTransform().GetUniformScale(), 1.0f);

        // A camera at (1, 2, 3) looking along +Y: a point 10 ahead lands 10 down the view's -Z axis.
        view->SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(1, 2, 3)));
        EXPECT_TRUE(view->GetWorldPosition().IsClose(VQ::Vector3(1, 2, 3)));
        // Relative to the camera the point is (0, 10, 0). The turn maps y to -z, which gives (0,
        // 0, -10).
        EXPECT_TRUE((view->GetWorldToViewMatrix() * VQ::Vector3(1, 12, 3)).IsClose(VQ::Vector3(0, 0, -10), 1e-4f));
        EXPECT_TRUE(view->GetCameraTransform().GetTranslation().IsClose(VQ::Vector3(1, 2, 3)));
        EXPECT_TRUE(view->GetWorldToClipMatrix().IsClose(view->GetViewToClipMatrix() * view->GetWorldToViewMatrix()));
        EXPECT_TRUE((view->GetClipToWorldMatrix() * view->GetWorldToClipMatrix()).IsClose(Matrix4x4::CreateIdentity(), 1e-3f));

        // Setting the world-to-view matrix directly is the same camera.
        ViewPtr direct = View::CreateView(VQ::Name("Direct"), View::UsageCameraView);
        // The view-to-world matrix, world position and camera transform all have to be derived
        // back from this one matrix.
        direct->SetWorldToViewMatrix(view->GetWorldToViewMatrix());
        EXPECT_TRUE(direct->GetViewToWorldMatrix().IsClose(view->GetViewToWorldMatrix(), 1e-5f));
        EXPECT_TRUE(direct->GetWorldPosition().IsClose(VQ::Vector3(1, 2, 3), 1e-5f));
        EXPECT_TRUE(direct->GetCameraTransform().GetRotation().IsIdentity(1e-5f));

        // Only the view-to-world matrix and the camera transform follow UpdateViewToWorldMatrix.
        const Matrix4x4 worldToView = direct->GetWorldToViewMatrix();
        direct->UpdateViewToWorldMatrix(Matrix4x4::CreateTranslation(VQ::Vector3(5, 0, 0)));
        EXPECT_TRUE(direct->GetCameraTransform().GetTranslation().IsClose(VQ::Vector3(5, 0, 0)));
        EXPECT_TRUE(direct->GetWorldToViewMatrix().IsClose(worldToView));
        EXPECT_TRUE(direct->GetWorldPosition().IsClose(VQ::Vector3(1, 2, 3), 1e-5f));
    }

    TEST_F(ViewTest, EachSetterAnnouncesTheMatricesItChanged)
    {
        ViewPtr view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        // Connected after construction, so the log starts with the first step.
        Watch(*view);
        // One setter call and the exact events it must cause, in order.
        struct Step
        {
            const char* m_name;
            std::function<void()> m_action;
            std::vector<std::string> m_events;
        };
        const VQ::Matrix3x4 placed = VQ::Matrix3x4::CreateTranslation(VQ::Vector3(4, 0, 0));
        // The steps share one view, so their order matters: each starts from the state the
        // previous one left. SetCameraTransform skips the "view" event when the transform is
        // within 0.001 of the current one, so 4 to 4.0005 gives just "clip" while 4.01 gives both.
        // SetWorldToViewMatrix makes no such comparison and announces an equal matrix too.
        const Step steps[] = {
            { "camera placed", [&] { view->SetCameraTransform(placed); }, { "view", "clip" } },
            { "same camera again", [&] { view->SetCameraTransform(placed); }, { "clip" } },
            { "moved by less than 0.001", [&] { view->SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(4.0005f, 0, 0))); },
                { "clip" } },
            { "moved by 0.01", [&] { view->SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(4.01f, 0, 0))); }, { "view", "clip" } },
            { "world-to-view set unchanged", [&] { view->SetWorldToViewMatrix(view->GetWorldToViewMatrix()); }, { "view", "clip" } },
            { "projection", [&] { view->SetViewToClipMatrix(DefaultProjection()); }, { "clip" } },
            { "stereoscopic projection", [&] { view->SetStereoscopicViewToClipMatrix(DefaultProjection(), true); }, { "clip" } },
            { "exclude projection", [&] { view->SetViewToClipExcludeMatrix(nullptr); }, {} },
            { "view-to-world", [&] { view->UpdateViewToWorldMatrix(Matrix4x4::CreateIdentity()); }, {} },
        };
        for (const Step& step : steps)
        {
            // Cleared for each step, so that a step expecting no events is compared with an empty
            // log.
            m_events.clear();
            step.m_action();
            EXPECT_EQ(m_events, step.m_events) << step.m_name;
        }

        // A handler built without a callback raises an assertion when it is connected.
        View::MatrixChangedEvent::Handler empty;
        view->ConnectWorldToClipMatrixChangedHandler(empty);
        EXPECT_TRUE(m_trace.HasAssert("Handler callback is null"));
    }

    TEST_F(ViewTest, AWorldToViewHandlerMayLetGoOfTheLastReferenceToTheView)
    {
        // An owner that drops its view on the announcement (a view removed from its group from
        // inside the group's notification) must leave nothing of the view touched afterwards.
        struct Case
        {
            const char* m_name;
            std::function<void(View&)> m_action;
        };
        // The last row sets the identity matrix a new view already has. This still starts an
        // announcement, because SetWorldToViewMatrix does not skip equal matrices.
        const Case cases[] = {
            { "camera moved", [](View& view) { view.SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(2, 0, 0))); } },
            { "world-to-view set", [](View& view) { view.SetWorldToViewMatrix(Matrix4x4::CreateTranslation(VQ::Vector3(0, 0, -5))); } },
            { "set again from inside, then dropped", [](View& view) { view.SetWorldToViewMatrix(Matrix4x4::CreateIdentity()); } },
        };
        for (const Case& test : cases)
        {
            // The row's name decides this: the word "again" switches the nested change on, so
            // renaming a row can change what it tests.
            const bool reenter = std::string(test.m_name).find("again") != std::string::npos;
            ViewPtr view = View::CreateView(VQ::Name("Dropped"), View::UsageCameraView);
            // Connected before the dropper, so the log gets its "view" entry while the view still
            // exists.
            Watch(*view);
            m_events.clear();
            int calls = 0;
            View::MatrixChangedEvent::Handler dropper([&](const Matrix4x4&) {
                // The first call moves the camera, which runs this handler again. That nested call
                // has calls at 2, skips the move and drops the view, so the outer call finds the
                // pointer already empty and its reset does nothing.
                if (++calls == 1 && reenter)
                {
                    view->SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(7, 0, 0)));
                }
                // This is the last reference, released while the setter that announced the change
                // is still running further up the stack.
                view.reset();
            });
            view->ConnectWorldToViewMatrixChangedHandler(dropper);
            // The action gets a reference rather than a ViewPtr, since a second owner would keep
            // the view alive and defeat the test.
            test.m_action(*view);
            EXPECT_EQ(view, nullptr) << test.m_name;
            // The watcher heard the change before the dropper; no world-to-clip announcement
            // may come from a view that is gone.
            ASSERT_FALSE(m_events.empty()) << test.m_name;
            EXPECT_EQ(m_events.front(), "view") << test.m_name;
            // Both setters normally announce "clip" after "view". Its absence shows that they stop
            // once the view is gone.
            EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "clip"), 0) << test.m_name;
            // The handler outlives the view here, and the view's end must leave it disconnected.
            EXPECT_FALSE(dropper.IsConnected()) << test.m_name;
        }
    }

    // The matrix announcements run the handlers of the view's owners: each may move the camera again, ask the view,
    // disconnect, or drop the view, on either announcement.
    TEST_F(ViewTest, AMatrixHandlerMayDoAnythingWithTheViewFromInsideItsAnnouncement)
    {
        // The object the callback matrix works on. It owns the view, so destroying the subject
        // from a callback drops the view as well.
        struct Subject
        {
            ViewPtr m_view = View::CreateView(VQ::Name("Announcing"), View::UsageCameraView);
            // Raised by each change, so that no two changes of a subject set the same matrix.
            float m_step = 0.0f;
        };
        struct Announcement
        {
            const char* m_name;
            // A pointer to the connect method lets one set of callbacks run against either event.
            void (View::*m_connect)(View::MatrixChangedEvent::Handler&);
            std::function<void(Subject&)> m_change;
        };
        const Announcement announcements[] = {
            { "world to view", &View::ConnectWorldToViewMatrixChangedHandler,
                [](Subject& subject)
                { subject.m_view->SetWorldToViewMatrix(Matrix4x4::CreateTranslation(VQ::Vector3(0, 0, -(subject.m_step += 1.0f)))); } },
            { "world to clip", &View::ConnectWorldToClipMatrixChangedHandler,
                [](Subject& subject)
                {
                    // A larger m_step moves the far plane out, to 101 for the first change and 102
                    // for the second, so the projection differs each time.
                    Matrix4x4 projection = Matrix4x4::CreateIdentity();
                    VQ::MakePerspectiveFovMatrixRH(projection, VQ::Constants::HalfPi, 1.0f, 0.1f, 100.0f + (subject.m_step += 1.0f), true);
                    subject.m_view->SetViewToClipMatrix(projection);
                } },
        };
        for (const Announcement& announcement : announcements)
        {
            SCOPED_TRACE(announcement.m_name);
            using Calls = VqTest::CallbackCalls<Subject>;
            // Tells the shared matrix how to make a subject, connect a callback, cause an
            // announcement and question the view. The matrix then runs its actions from inside the
            // callback.
            Calls calls;
            calls.make = [] { return std::make_unique<Subject>(); };
            calls.subscribe = [&announcement](Subject& subject, std::function<void()> callback) -> Calls::Token
            {
                // The handler lives on the heap and is returned as the token, so whoever holds the
                // token decides how long the connection lasts.
                auto handler = std::make_shared<View::MatrixChangedEvent::Handler>([callback = std::move(callback)](const Matrix4x4&) { callback(); });
                ((*subject.m_view).*announcement.m_connect)(*handler);
                return handler;
            };
            calls.trigger = [&announcement](Subject& subject) { announcement.m_change(subject); };
            calls.ask = [](Subject& subject)
            {
                // Run from inside an announcement, this requires world-to-clip to match its two
                // factors already, so the view must have updated all three before it calls a
                // handler.
                EXPECT_TRUE(subject.m_view->GetWorldToClipMatrix().IsClose(
                    subject.m_view->GetViewToClipMatrix() * subject.m_view->GetWorldToViewMatrix()));
            };
            VqTest::RunCallbackMatrix(calls);
        }
    }

    TEST_F(ViewTest, TheExcludeProjectionFollowsTheCameraUntilCleared)
    {
        ViewPtr view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        // Null means that no exclude projection is set. The getter returns a pointer so that
        // callers can tell this apart from a matrix.
        EXPECT_EQ(view->GetWorldToClipExcludeMatrix(), nullptr);
        const Matrix4x4 exclude = Matrix4x4::CreateScale(VQ::Vector3(2, 2, 2));
        view->SetViewToClipExcludeMatrix(&exclude);
        // The camera moves after the exclude matrix was set, so the product must be recomputed by
        // the camera setter and not just when the exclude matrix changes.
        view->SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(0, 0, 7)));
        ASSERT_NE(view->GetWorldToClipExcludeMatrix(), nullptr);
        EXPECT_TRUE(view->GetWorldToClipExcludeMatrix()->IsClose(exclude * view->GetWorldToViewMatrix()));
        view->SetViewToClipExcludeMatrix(nullptr);
        EXPECT_EQ(view->GetWorldToClipExcludeMatrix(), nullptr);
    }

    TEST_F(ViewTest, UpdateSrgAppliesTheJitterOnceAndKeepsLastFramesMatrices)
    {
        ViewPtr view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        // 0.00000005 is below the float epsilon of about 0.00000012, so the offset counts as none
        // and the element stays exactly 0.
        view->SetClipSpaceOffset(0.00000005f, 0.0f);
        view->UpdateSrg();
        EXPECT_EQ(view->GetViewToClipMatrixWithOffset().GetElement(0, 2), 0.0f) << "below float epsilon: no jitter";
        EXPECT_TRUE(view->GetViewToClipMatrixWithOffset().IsClose(view->GetViewToClipMatrix()));

        view->SetClipSpaceOffset(0.5f, -0.25f);
        // The offset has no effect on the matrices with offset until this call. x goes to row 0
        // and y to row 1 of column 2.
        view->UpdateSrg();
        EXPECT_FLOAT_EQ(view->GetViewToClipMatrixWithOffset().GetElement(0, 2), 0.5f);
        EXPECT_FLOAT_EQ(view->GetViewToClipMatrixWithOffset().GetElement(1, 2), -0.25f);
        EXPECT_TRUE(view->GetWorldToClipMatrixWithOffset().IsClose(view->GetViewToClipMatrixWithOffset() * view->GetWorldToViewMatrix()));
        EXPECT_TRUE((view->GetClipToViewMatrixWithOffset() * view->GetViewToClipMatrixWithOffset()).IsClose(Matrix4x4::CreateIdentity(), 1e-3f));
        EXPECT_FLOAT_EQ(view->GetViewToClipMatrix().GetElement(0, 2), 0.0f) << "the projection itself is not jittered";

        // The jitter is consumed; the previous frame's product is made of last frame's matrices.
        const Matrix4x4 previousWorldToClip = view->GetWorldToClipMatrix();
        view->SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(0, 0, 3)));
        // No offset was set since the last update, so this one runs without jitter and the
        // matrices with and without offset agree again.
        view->UpdateSrg();
        EXPECT_FLOAT_EQ(view->GetViewToClipMatrixWithOffset().GetElement(0, 2), 0.0f);
        EXPECT_TRUE(view->GetWorldToClipPrevMatrixWithOffset().IsClose(previousWorldToClip));
        EXPECT_TRUE(view->GetWorldToClipMatrixWithOffset().IsClose(view->GetWorldToClipMatrix()));
        EXPECT_FALSE(view->GetWorldToClipMatrixWithOffset().IsClose(previousWorldToClip));
    }

    TEST_F(ViewTest, SphereAreaIsZeroBehindTheCameraOneAroundItAndTheProjectedEllipseInFront)
    {
        // The view is left at its default, looking down -Z from the origin, so a negative z in the
        // table lies in front of the camera.
        ViewPtr view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        struct Case
        {
            const char* m_name;
            VQ::Vector3 m_centre;
            float m_radius;
            float m_area;
        };
        // Behind the camera the area is 0, unless the sphere reaches the camera plane: centre 1
        // behind with radius 2 does, and counts as full screen, 1. Radius 0.999999 at distance 1
        // leaves z^2 - r^2 at about 0.000002, too small to divide by, and gives 1 as well. Ten
        // ahead, d equals z, so the root is 1 and the area is pi / 396, about 0.0079.
        const Case cases[] = {
            { "no radius", VQ::Vector3(0, 0, -10), 0.0f, 0.0f },
            { "behind, not reaching", VQ::Vector3(0, 0, 10), 1.0f, 0.0f },
            { "behind, reaching", VQ::Vector3(0, 0, 1), 2.0f, 1.0f },
            { "camera inside", VQ::Vector3(0, 0, -1), 2.0f, 1.0f },
            { "touching the camera plane", VQ::Vector3(0, 0, -1), 0.999999f, 1.0f },
            // P[1][1] is 1 for a 90 degree field of view: (pi/4) r^2 sqrt((d^2 - r^2)/(z^2 - r^2))/(z^2 - r^2).
            { "ten ahead", VQ::Vector3(0, 0, -10), 1.0f, VQ::Constants::Pi / (4.0f * 99.0f) },
        };
        for (const Case& c : cases)
        {
            EXPECT_NEAR(view->CalculateSphereAreaInClipSpace(c.m_centre, c.m_radius), c.m_area, 1e-5f) << c.m_name;
        }
    }

    TEST_F(ViewTest, DrawItemsAreCollectedForTheTagsInTheMaskUntilTheMaskChanges)
    {
        ViewPtr view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        const VQ::RHI::DrawListTag forward(uint8_t(3));
        const VQ::RHI::DrawListTag shadow(uint8_t(9));
        VQ::RHI::DrawListMask mask;
        // The bit position is the tag's number, so bit 3 admits the forward tag and leaves out the
        // shadow tag with number 9.
        mask.set(3);
        view->SetDrawListMask(mask);
        EXPECT_TRUE(view->HasDrawListTag(forward));
        EXPECT_FALSE(view->HasDrawListTag(shadow));
        // A default tag stands for no list and is answered with false. A tag of 70 is also
        // answered with false, but asserts, because the mask has 64 bits.
        EXPECT_FALSE(view->HasDrawListTag(VQ::RHI::DrawListTag()));
        EXPECT_FALSE(view->HasDrawListTag(VQ::RHI::DrawListTag(uint8_t(70))));
        EXPECT_TRUE(m_trace.HasAssert("Invalid position 70 (64)"));

        VQ::RHI::DrawItem item(1);
        VQ::RHI::DrawItemProperties properties;
        // The properties point to the item, so it has to outlive the lists they are added to.
        properties.m_item = &item;
        view->AddDrawItem(forward, properties);
        view->AddDrawItem(shadow, properties);
        // Items are added first and gathered by this call, and the lists are read afterwards.
        view->FinalizeDrawLists();
        EXPECT_EQ(view->GetDrawList(forward).size(), 1u);
        EXPECT_TRUE(view->GetDrawList(shadow).empty()) << "a tag outside the mask collects nothing";
        EXPECT_TRUE(view->GetDrawList(VQ::RHI::DrawListTag()).empty());

        view->SetDrawListMask(mask);
        EXPECT_EQ(view->GetDrawList(forward).size(), 1u) << "the same mask keeps the lists";
        mask.set(9);
        // The mask now has bit 9 as well as bit 3. A different mask starts the lists afresh,
        // including the list of a tag that was already in it.
        view->SetDrawListMask(mask);
        EXPECT_TRUE(view->GetDrawList(forward).empty()) << "a new mask drops them";

        view->AddVisibleObject(&item, 2.0f);
        // Reset comes before the list is finalized, so the added object must be gone, and the mask
        // is cleared with it.
        view->Reset();
        view->FinalizeVisibleObjectList();
        EXPECT_TRUE(view->GetVisibleObjectList().empty());
        EXPECT_FALSE(view->HasDrawListTag(forward));
        // This equals the mask set before the reset. Had Reset kept the old one, the call would
        // count as unchanged and the tags would stay missing.
        view->SetDrawListMask(mask);
        EXPECT_TRUE(view->HasDrawListTag(shadow)) << "a reset view takes a mask as a new one";
    }

    TEST_F(ViewTest, PositionsGiveTheirDistanceAlongTheViewingDirectionAndAClipDepthSortKey)
    {
        ViewPtr view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        view->SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(0, 1, 0)));
        // The objects serve just as addresses to register; their contents play no part.
        const int objects[2] = {};
        // With the camera at y = 1 looking along +Y, y = 6 is 5 ahead and y = -2 is 3 behind. The
        // depth keeps its sign and is not clamped.
        view->AddVisibleObject(&objects[0], VQ::Vector3(0, 6, 0));
        view->AddVisibleObject(&objects[1], VQ::Vector3(0, -2, 0));
        view->FinalizeVisibleObjectList();
        ASSERT_EQ(view->GetVisibleObjectList().size(), 2u);
        EXPECT_NEAR(view->GetVisibleObjectList()[0].m_depth, 5.0f, 1e-5f) << "5 straight ahead";
        EXPECT_NEAR(view->GetVisibleObjectList()[1].m_depth, -3.0f, 1e-5f) << "behind the camera";

        // Reverse depth: the near plane is at clip depth 1, the far plane at 0.
        const int64_t nearKey = view->GetSortKeyForPosition(VQ::Vector3(0, 1.1f, 0));
        const int64_t farKey = view->GetSortKeyForPosition(VQ::Vector3(0, 900, 0));
        EXPECT_GT(nearKey, farKey);
        // At 0.01 ahead the depth would be about 10. It is clamped to 1, which gives the largest
        // key instead of an overflow.
        EXPECT_EQ(view->GetSortKeyForPosition(VQ::Vector3(0, 1.01f, 0)), std::numeric_limits<int64_t>::max()) << "nearer than the near plane";
        // With both matrices set to identity, a position's z is its clip depth, so the key can be
        // checked for exact values.
        view->SetViewToClipMatrix(Rows({ { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } }));
        view->SetWorldToViewMatrix(Matrix4x4::CreateIdentity());
        EXPECT_EQ(view->GetSortKeyForPosition(VQ::Vector3(0, 0, -3)), 0) << "clip depth -3 clamps to 0";
        // The expected number is 2^62, half of the positive int64_t range.
        EXPECT_EQ(view->GetSortKeyForPosition(VQ::Vector3(0, 0, 0)), int64_t(4611686018427387904)) << "clip depth 0 is half way";
        // A position without a clip depth (not a number, or one the matrix turns into none) still gets a key in range.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // A clamp built from comparisons does not catch NaN, and converting NaN to an integer is
        // undefined in C++, so this case needs its own result, 0.
        EXPECT_EQ(view->GetSortKeyForPosition(VQ::Vector3(0, 0, nan)), 0);
        EXPECT_EQ(view->GetSortKeyForPosition(VQ::Vector3(0, 0, std::numeric_limits<float>::infinity())), 0)
            << "an infinite coordinate times a zero of the matrix";
    }

    TEST_F(ViewTest, AndFlagsKeepWhatEveryObjectHadAndOrFlagsWhatAnyHad)
    {
        ViewPtr view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        // The starting values are neutral: all bits set for the AND, none for the OR. A view with
        // no objects reports exactly these.
        EXPECT_EQ(view->GetAndFlags(), 0xFFFFFFFFu);
        EXPECT_EQ(view->GetOrFlags(), 0u);
        // With 5 (101) and 6 (110), the AND keeps the shared bit, 4, and the OR collects 7.
        view->ApplyFlags(5);
        view->ApplyFlags(6);
        EXPECT_EQ(view->GetAndFlags(), 4u);
        EXPECT_EQ(view->GetOrFlags(), 7u);
        // Clearing a bit returns it to its starting value on both sides: bit 2 is set again in the
        // AND, 4 to 6, and removed from the OR, 7 to 5.
        view->ClearFlags(2);
        EXPECT_EQ(view->GetAndFlags(), 6u);
        EXPECT_EQ(view->GetOrFlags(), 5u);
        view->ClearAllFlags();
        EXPECT_EQ(view->GetAndFlags(), 0xFFFFFFFFu);
        EXPECT_EQ(view->GetOrFlags(), 0u);
    }
} // namespace RpiTest
