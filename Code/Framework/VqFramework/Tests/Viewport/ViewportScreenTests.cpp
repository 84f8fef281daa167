/*
 * Checks the conversions between world space, normalised device coordinates and pixels, and the
 * building of camera states, against values that can be worked out by hand. Most tests create a
 * camera for an 800 by 600 viewport, push points or matrices through the functions and compare
 * with a tolerance, or exactly for pixels. World space has Z up and the default camera looks along
 * +Y, while screen y grows downwards. The remaining tests cover the assert for an empty viewport
 * and the field names used for serialization.
 */
#include <VqFramework/Viewport/ViewportScreen.h>

#include <Tests/Common/RecordingTrace.h>

#include <VqCore/Math/Quaternion.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace VqFramework;

    constexpr ScreenSize Viewport800x600{ 800, 600 };

    // Compares each axis by absolute difference, so the default tolerance suits values of moderate
    // size and is too strict for very large coordinates.
    void ExpectClose(const VQ::Vector3& actual, const VQ::Vector3& expected, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(actual.GetX(), expected.GetX(), tolerance);
        EXPECT_NEAR(actual.GetY(), expected.GetY(), tolerance);
        EXPECT_NEAR(actual.GetZ(), expected.GetZ(), tolerance);
    }

    TEST(ViewportScreen, DefaultStateAndDefaultCameraDiffer)
    {
        // A state that is merely constructed has a field of view of 0 and an empty viewport, so it
        // has to be filled in before it can project anything.
        const CameraState state;
        ExpectClose(state.m_forward, VQ::Vector3(0, 1, 0));
        ExpectClose(state.m_side, VQ::Vector3(1, 0, 0));
        ExpectClose(state.m_up, VQ::Vector3(0, 0, 1));
        EXPECT_FLOAT_EQ(state.m_nearClip, 0.01f);
        EXPECT_FLOAT_EQ(state.m_farClip, 100.0f);
        EXPECT_FLOAT_EQ(state.m_fovOrZoom, 0.0f);
        EXPECT_EQ(state.m_viewportSize, (ScreenSize{ 0, 0 }));

        const CameraState camera = CreateDefaultCamera(VQ::Transform::CreateIdentity(), Viewport800x600);
        EXPECT_FLOAT_EQ(camera.m_nearClip, 0.1f);
        EXPECT_FLOAT_EQ(camera.m_farClip, 1000.0f);
        // Pi / 3, which is 60 degrees in radians.
        EXPECT_FLOAT_EQ(camera.m_fovOrZoom, 1.0471976f);
        EXPECT_EQ(camera.m_viewportSize, Viewport800x600);
    }

    TEST(ViewportScreen, WorldPointsMapToPixelsWithYDown)
    {
        const CameraState camera = CreateIdentityDefaultCamera(VQ::Vector3::CreateZero(), Viewport800x600);
        // A point straight ahead lands in the middle, 800 / 2 and 600 / 2, whatever its distance.
        EXPECT_EQ(WorldToScreen(VQ::Vector3(0, 10, 0), camera), (ScreenPoint{ 400, 300 }));
        EXPECT_GT(WorldToScreen(VQ::Vector3(1, 10, 0), camera).m_x, 400);
        EXPECT_LT(WorldToScreen(VQ::Vector3(0, 10, 1), camera).m_y, 300);
        EXPECT_EQ(WorldToScreen(VQ::Vector3(0, 10, 0), camera).m_y, 300);

        const VQ::Matrix3x4 view = CameraView(camera);
        const VQ::Matrix4x4 projection = CameraProjection(camera);
        // Depth runs from 0 at the near plane, 0.1 ahead, to 1 at the far plane, 1000 ahead.
        EXPECT_NEAR(WorldToScreenNdc(VQ::Vector3(0, 1000, 0), view, projection).GetZ(), 1.0f, 1e-4f);
        EXPECT_NEAR(WorldToScreenNdc(VQ::Vector3(0, 0.1f, 0), view, projection).GetZ(), 0.0f, 1e-4f);
    }

    // Pixels beyond what an int holds stay beyond the viewport on their side, and a point with no place on the
    // screen (the camera's own position) lands on no pixel of it: wrapped, either would pass for a visible one.
    TEST(ViewportScreen, PointsFarOffScreenStayOffScreen)
    {
        const CameraState camera = CreateIdentityDefaultCamera(VQ::Vector3::CreateZero(), Viewport800x600);
        // The upper bounds are exclusive: the last visible pixel is 799, 599.
        const auto onScreen = [](const ScreenPoint& point)
        { return point.m_x >= 0 && point.m_x < Viewport800x600.m_width && point.m_y >= 0 && point.m_y < Viewport800x600.m_height; };

        // Here the distance along the view direction is zero, so the perspective division has no
        // finite result to turn into a pixel.
        const ScreenPoint atCamera = WorldToScreen(VQ::Vector3::CreateZero(), camera);
        EXPECT_FALSE(onScreen(atCamera)) << atCamera.m_x << ", " << atCamera.m_y;
        // Beside the camera, in its own plane: infinitely far to the right.
        EXPECT_GE(WorldToScreen(VQ::Vector3(5, 0, 0), camera).m_x, Viewport800x600.m_width);
        EXPECT_LT(WorldToScreen(VQ::Vector3(-5, 0, 0), camera).m_x, 0);

        // Screen x = 800 * (x + 1) / 2 here: x = 10737418 lies 2^32 + 512 pixels to the right (512 once wrapped), and
        // -10737417 2^32 - 1024 to the left (1024 once wrapped).
        const VQ::Matrix3x4 view = VQ::Matrix3x4::CreateIdentity();
        // With both matrices the identity, w stays 1 and the world x is taken directly as the
        // device coordinate.
        const VQ::Matrix4x4 projection = VQ::Matrix4x4::CreateIdentity();
        // The exact value 400 * 10737419 = 4294967600 is 2^32 + 304; floats just above 2^32 are
        // 512 apart, which rounds it to 2^32 + 512.
        EXPECT_GE(WorldToScreen(VQ::Vector3(10737418.0f, 0, 0), view, projection, Viewport800x600).m_x, Viewport800x600.m_width);
        EXPECT_LT(WorldToScreen(VQ::Vector3(-10737417.0f, 0, 0), view, projection, Viewport800x600).m_x, 0);
    }

    TEST(ViewportScreen, ScreenCentreMapsToTheNearPlaneInFront)
    {
        const CameraState camera = CreateIdentityDefaultCamera(VQ::Vector3(5, -2, 3), Viewport800x600);
        // The result lies on the near plane, 0.1 ahead of the camera along +Y: -2 + 0.1 = -1.9.
        ExpectClose(ScreenToWorld(ScreenPoint{ 400, 300 }, camera), VQ::Vector3(5, -1.9f, 3));

        // Round trip of an off-centre pixel through the near plane.
        const ScreenPoint pixel{ 123, 456 };
        // Compared exactly, so the way back has to round to the nearest pixel: a result of
        // 122.9999 cut down to 122 would not match.
        EXPECT_EQ(WorldToScreen(ScreenToWorld(pixel, camera), camera), pixel);
    }

    TEST(ViewportScreen, CameraTransformAndViewConvertBothWays)
    {
        // Turned about two axes and moved off the origin, so that a swapped axis, a transposed
        // rotation or a lost translation shows up.
        const VQ::Transform transform = VQ::Transform::CreateFromQuaternionAndTranslation(
            VQ::Quaternion::CreateRotationZ(0.7f) * VQ::Quaternion::CreateRotationX(-0.3f), VQ::Vector3(1, 2, 3));
        const CameraState camera = CreateDefaultCamera(transform, Viewport800x600);
        const VQ::Matrix3x4 cameraTransform = CameraTransform(camera);
        EXPECT_TRUE(CameraViewFromCameraTransform(cameraTransform).IsClose(CameraView(camera)));
        EXPECT_TRUE(CameraTransformFromCameraView(CameraView(camera)).IsClose(cameraTransform));
        // View space has x along minus side, y up and z forward. Negating side keeps it
        // right-handed: for the default axes (-1, 0, 0) x (0, 0, 1) = (0, 1, 0).
        EXPECT_TRUE(InverseCameraView(camera).IsClose(
            VQ::Matrix3x4::CreateFromColumns(-camera.m_side, camera.m_up, camera.m_forward, camera.m_position)));
        EXPECT_TRUE((CameraProjection(camera) * InverseCameraProjection(camera)).IsClose(VQ::Matrix4x4::CreateIdentity()));
    }

    //! A right-handed perspective matrix with depth 0..1 (reverse depth when near > far).
    VQ::Matrix4x4 PerspectiveFovRH(float fovY, float aspect, float nearClip, float farClip)
    {
        const float yScale = 1.0f / std::tan(fovY * 0.5f);
        // With near 0.5 and far 200 the third row holds about -1.00251 and -0.50125. A point at z
        // = -0.5 gives 0 / 0.5 = 0, and one at z = -200 gives 200 / 200 = 1.
        return VQ::Matrix4x4::CreateFromRows(VQ::Vector4(yScale / aspect, 0, 0, 0), VQ::Vector4(0, yScale, 0, 0),
            VQ::Vector4(0, 0, farClip / (nearClip - farClip), nearClip * farClip / (nearClip - farClip)), VQ::Vector4(0, 0, -1, 0));
    }

    TEST(ViewportScreen, ClippingVolumeFromPerspectiveMatrix)
    {
        struct Case
        {
            float m_near;
            float m_far;
        };
        // The second case swaps the planes to reverse the depth. Both must yield near 0.5 and far
        // 200, so the smaller distance has to end up as near.
        for (const Case& c : { Case{ 0.5f, 200.0f }, Case{ 200.0f, 0.5f } })
        {
            CameraState state;
            SetCameraClippingVolumeFromPerspectiveFovMatrixRH(state, PerspectiveFovRH(0.9f, 1.5f, c.m_near, c.m_far));
            EXPECT_NEAR(state.m_nearClip, 0.5f, 1e-3f);
            // The tolerance is wider than for near because the far plane shows in the matrix as a
            // small difference from -1, about 0.0025, which leaves fewer float digits.
            EXPECT_NEAR(state.m_farClip, 200.0f, 0.1f);
            EXPECT_NEAR(state.m_fovOrZoom, 0.9f, 1e-4f);
        }
    }

    TEST(ViewportScreen, CameraFromWorldFromViewTakesTheColumns)
    {
        // The columns are side, forward, up and position, here a quarter turn about Z. Reading
        // rows by mistake would give a side of (0, -1, 0).
        const VQ::Matrix4x4 worldFromView = VQ::Matrix4x4::CreateFromColumns(
            VQ::Vector4(0, 1, 0, 0), VQ::Vector4(-1, 0, 0, 0), VQ::Vector4(0, 0, 1, 0), VQ::Vector4(7, 8, 9, 1));
        const CameraState camera = CreateCameraFromWorldFromViewMatrix(worldFromView, Viewport800x600);
        ExpectClose(camera.m_side, VQ::Vector3(0, 1, 0));
        ExpectClose(camera.m_forward, VQ::Vector3(-1, 0, 0));
        ExpectClose(camera.m_position, VQ::Vector3(7, 8, 9));
        EXPECT_FLOAT_EQ(camera.m_farClip, 1000.0f);
        EXPECT_FALSE(camera.m_orthographic);
    }

    TEST(ViewportScreen, AnEmptyViewportIsReportedOncePerCallAndCarriesOn)
    {
        VqTest::RecordingTrace trace;
        const CameraState camera = CreateIdentityDefaultCamera(VQ::Vector3::CreateZero(), ScreenSize{ 0, 0 });
        // The results are dropped on purpose: an empty viewport has no aspect ratio, and the test
        // looks at the reports and at the calls returning.
        CameraProjection(camera);
        FrustumFromCameraState(camera);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>(2, "AspectRatio called with invalid viewport size")));
        EXPECT_FLOAT_EQ(AspectRatio(Viewport800x600), 800.0f / 600.0f);
        EXPECT_EQ(trace.Asserts().size(), 2u);
    }

    TEST(ViewportScreen, CameraStateIsReflectedWithItsFieldNames)
    {
        VQ::SerializeContext context;
        ScreenGeometryReflect(&context);
        CameraState::Reflect(context);
        const VQ::Serialize::ClassData* data = context.FindClassData(VQ::VqTypeInfo<CameraState>::Uuid());
        // Ends the test on null, since data is dereferenced below.
        ASSERT_NE(data, nullptr);
        std::vector<std::string> names;
        for (const auto& element : data->m_elements)
        {
            names.push_back(element.m_name);
        }
        // The order is compared as well as the spelling, so moving or renaming a reflected field
        // breaks this check.
        EXPECT_EQ(names, (std::vector<std::string>{ "Position", "Forward", "Side", "Up", "ViewportSize", "NearClip", "FarClip", "FovZoom", "Ortho" }));
        EXPECT_NE(context.FindClassData(VQ::VqTypeInfo<ScreenPoint>::Uuid()), nullptr);
    }
} // namespace
