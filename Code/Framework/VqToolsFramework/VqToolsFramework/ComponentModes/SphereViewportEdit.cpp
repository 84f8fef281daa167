/*
 * Keeps one drag handle on a sphere's surface and turns its movement into radius writes. Setup
 * builds and registers the handle, whose mouse callbacks drive an edit: a press begins editing, a
 * move computes a radius and writes it, a release ends editing. Camera changes choose a new axis
 * for the handle, while UpdateManipulators places it again on the axis it already has. Both do
 * nothing before Setup has made a handle. m_editingOpen pairs a begun edit with a single end,
 * whether the release or Teardown gives it.
 */
#include <VqToolsFramework/ComponentModes/SphereViewportEdit.h>

#include <VqToolsFramework/Manipulators/ManipulatorShapeViews.h>

#include <VqFramework/Viewport/ViewportColors.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <utility>

namespace VqToolsFramework
{
    namespace
    {
        constexpr float DefaultSphereRadius = 0.5f;
        // Lower bound of a dragged radius: pulling the handle through the centre to the far side
        // gives a negative distance, which becomes 0.001.
        constexpr float MinSphereRadius = 0.001f;
        constexpr float HandleSize = 0.06f;
        // Below this squared length the view direction runs along the local Z axis.
        constexpr float DegenerateAxisLengthSq = 1.0000001e-6f;

        // The flag is a static of the calling function, so it is shared by all edits, and one
        // message being reported does not silence another.
        void ReportOnce(bool& reported, bool warning, const char* message)
        {
            if (reported)
            {
                return;
            }
            reported = true;
            if (warning)
            {
                VQ_Warning("SphereViewportEdit", false, "%s", message);
            }
            else
            {
                VQ_Error("SphereViewportEdit", false, "%s", message);
            }
        }

        //! On the sphere's surface along the axis, in the shape's local frame.
        VQ::Transform HandleLocalTransform(const VQ::Transform& localTransform, const VQ::Vector3& axis, float radius)
        {
            // Rotation and scale stay those of the shape and only the position moves: with an
            // offset of (1, 0, 0), no rotation, scale 1, axis X and radius 2 the handle sits at
            // (3, 0, 0). Non-uniform scale is not included, as the manipulator is given it
            // separately.
            VQ::Transform handle = localTransform;
            handle.SetTranslation(localTransform.TransformPoint(axis * radius));
            return handle;
        }
    } // namespace

    // The base destructor runs after this body, so an EndEditing made by Teardown still finds the
    // base's functions and undo batches.
    SphereViewportEdit::~SphereViewportEdit()
    {
        // The manager keeps a registered handle alive, and its callbacks reach this edit.
        Teardown();
    }

    // Replaces the function installed before; an empty one brings back the default answer of
    // GetSphereRadius.
    void SphereViewportEdit::InstallGetSphereRadius(VQStd::function<float()> getSphereRadius)
    {
        m_getSphereRadius = std::move(getSphereRadius);
    }

    void SphereViewportEdit::InstallSetSphereRadius(VQStd::function<void(float)> setSphereRadius)
    {
        m_setSphereRadius = std::move(setSphereRadius);
    }

    float SphereViewportEdit::GetSphereRadius() const
    {
        // From a copy, as the base's functions: it may install another in its place while it runs.
        const auto function = m_getSphereRadius;
        if (!function)
        {
            static bool reported = false;
            ReportOnce(reported, false, "No implementation provided for GetSphereRadius");
            return DefaultSphereRadius;
        }
        return function();
    }

    // Hands the value on unchanged. The lower bound is applied by the drag, not here.
    void SphereViewportEdit::SetSphereRadius(float radius)
    {
        const auto function = m_setSphereRadius;
        if (!function)
        {
            static bool reported = false;
            ReportOnce(reported, false, "No implementation provided for SetSphereRadius");
            return;
        }
        function(radius);
    }

    void SphereViewportEdit::Setup(const ManipulatorManagerId& manipulatorManagerId)
    {
        SetupRadiusManipulator(manipulatorManagerId, GetManipulatorSpace(), GetLocalTransform(), GetNonUniformScale());
    }

    void SphereViewportEdit::SetupRadiusManipulator(const ManipulatorManagerId& manipulatorManagerId, const VQ::Transform& manipulatorSpace,
        const VQ::Transform& localTransform, const VQ::Vector3& nonUniformScale)
    {
        // The installed getter runs before Teardown, so a handle that it might set up itself is
        // unregistered too.
        const float radius = GetSphereRadius();
        // A handle left registered would stay in the viewport, calling back into this edit after it is gone.
        Teardown();
        m_radiusManipulator = LinearManipulator::MakeShared(manipulatorSpace);
        // A starting axis only; the next camera change replaces it with one on the outline.
        m_radiusManipulator->SetAxis(VQ::Vector3::CreateAxisX());
        m_radiusManipulator->Register(manipulatorManagerId);
        m_radiusManipulator->SetLocalTransform(HandleLocalTransform(localTransform, VQ::Vector3::CreateAxisX(), radius));
        m_radiusManipulator->SetNonUniformScale(nonUniformScale);

        ManipulatorViews views;
        views.emplace_back(CreateManipulatorViewQuadBillboard(VqFramework::ViewportColors::DefaultManipulatorHandleColor, HandleSize));
        m_radiusManipulator->SetViews(std::move(views));

        m_radiusManipulator->InstallLeftMouseDownCallback(
            [this](const LinearManipulator::Action&)
            {
                // Set before BeginEditing, so that a Teardown reached from the installed function
                // finds the editing open and ends it.
                m_editingOpen = true;
                BeginEditing();
            });
        m_radiusManipulator->InstallMouseMoveCallback([this](const LinearManipulator::Action& action) { OnRadiusManipulatorMoved(action); });
        m_radiusManipulator->InstallLeftMouseUpCallback(
            [this](const LinearManipulator::Action&)
            {
                // Cleared before EndEditing, so that a Teardown reached from there does not end
                // the same editing twice.
                m_editingOpen = false;
                EndEditing();
            });
    }

    void SphereViewportEdit::Teardown()
    {
        if (m_radiusManipulator)
        {
            // A manager that holds the drag releases the handle as it is unregistered, and the release ends the
            // editing; one that does not gives no release, and the editing its press began is ended here instead.
            m_radiusManipulator->Unregister();
            // A release during Unregister has left the flag false, and nothing more is ended.
            if (std::exchange(m_editingOpen, false))
            {
                EndEditing();
            }
        }
    }

    // Turns the camera's forward direction into the shape's own frame and takes the axis
    // perpendicular to both it and local Z. Without rotation or scale, a camera looking along (0,
    // 1, 0) gives axis (1, 0, 0). Space and non-uniform scale of the handle are not refreshed
    // here; UpdateManipulators does that.
    void SphereViewportEdit::OnCameraStateChanged(const VqFramework::CameraState& cameraState)
    {
        if (!m_radiusManipulator)
        {
            return;
        }
        const float radius = GetSphereRadius();
        const VQ::Transform localTransform = GetLocalTransform();
        const VQ::Transform manipulatorSpace = GetManipulatorSpace();
        const VQ::Vector3 nonUniformScale = GetNonUniformScale();

        VQ::Vector3 view = manipulatorSpace.GetRotation().GetInverseFull().TransformVector(cameraState.m_forward) / manipulatorSpace.GetUniformScale();
        // Uniform scales change only the length of the direction, but this division turns it: with
        // scale (2, 1, 1), view (1, 1, 0) becomes (0.5, 1, 0) and the axis runs along (1, -0.5,
        // 0).
        view = view / nonUniformScale;
        view = localTransform.GetRotation().GetInverseFull().TransformVector(view / localTransform.GetUniformScale());

        VQ::Vector3 axis = view.Cross(VQ::Vector3::CreateAxisZ());
        // Written so that a view direction that is not a number counts as degenerate too, not as an axis of no number.
        axis = !(axis.GetLengthSq() >= DegenerateAxisLengthSq) ? VQ::Vector3::CreateAxisX() : axis.GetNormalized();

        // Drag axis and position change together, because a drag measures the radius along the
        // axis the handle lies on.
        m_radiusManipulator->SetAxis(axis);
        m_radiusManipulator->SetLocalTransform(HandleLocalTransform(localTransform, axis, radius));
    }

    void SphereViewportEdit::UpdateManipulators()
    {
        if (!m_radiusManipulator)
        {
            return;
        }
        const float radius = GetSphereRadius();
        m_radiusManipulator->SetSpace(GetManipulatorSpace());
        m_radiusManipulator->SetLocalTransform(HandleLocalTransform(GetLocalTransform(), m_radiusManipulator->GetAxis(), radius));
        m_radiusManipulator->SetNonUniformScale(GetNonUniformScale());
        m_radiusManipulator->SetBoundsDirty();
    }

    // Works from the drag's start plus the whole offset, not from the previous move, so rounding
    // does not add up. With the shape at (1, 0, 0), axis X, start (1.5, 0, 0), offset (0.6, 0, 0)
    // and space scale 2, the position is 1.8 and the radius 0.8.
    void SphereViewportEdit::OnRadiusManipulatorMoved(const LinearManipulator::Action& action)
    {
        const VQ::Transform localTransform = GetLocalTransform();
        // The clamp keeps the division below away from zero.
        const float spaceScale = m_radiusManipulator ? std::clamp(m_radiusManipulator->GetSpace().GetUniformScale(), 0.0001f, 1000000000.0f) : 1.0f;
        const VQ::Vector3 localPosition = action.m_start.m_localPosition + action.m_current.m_localPositionOffset / spaceScale;
        // The argument order matters: std::max returns its first argument when the second is not a
        // number, so such a distance gives the minimum radius.
        const float radius = std::max(MinSphereRadius, action.m_fixed.m_axis.Dot(localTransform.GetInverse().TransformPoint(localPosition)));
        if (m_radiusManipulator)
        {
            // Placed before the write: if the installed setter updates the manipulators, the
            // position from the shape's actual radius is the one that stays.
            m_radiusManipulator->SetLocalTransform(HandleLocalTransform(localTransform, action.m_fixed.m_axis, radius));
        }
        SetSphereRadius(radius);
    }

    // Only writes the radius; the handle follows at the next UpdateManipulators or camera change.
    void SphereViewportEdit::ResetValuesImpl()
    {
        SetSphereRadius(DefaultSphereRadius);
    }

    // Setup must come first: without a handle the pair is dropped, not remembered for later.
    void SphereViewportEdit::AddEntityComponentIdPairImpl(const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        if (!m_radiusManipulator)
        {
            static bool reported = false;
            ReportOnce(reported, true, "Attempting to AddEntityComponentIdPair before manipulators have been created");
            return;
        }
        m_radiusManipulator->AddEntityComponentIdPair(entityComponentIdPair);
    }
} // namespace VqToolsFramework
