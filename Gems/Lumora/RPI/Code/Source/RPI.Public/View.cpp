/*
 * Keeps one camera's transforms in step and gathers the draw items seen through it. A new camera
 * transform or projection recomputes the matrices built on it and then signals listeners;
 * UpdateSrg later sends the results to the shader resource group and turns the current matrices
 * into the previous ones. Draw work follows an order: SetDrawListMask prepares the context,
 * AddDrawPacket and AddDrawItem fill it, a finalize method merges the lists, GetDrawList reads
 * them and Reset ends the cycle. Sorting is left to the pass registered for a list's tag and runs
 * inline, in jobs or in a task graph.
 */
#include <Lumora/RPI.Public/View.h>
#include <Lumora/RPI.Public/Culling/MaskedOcclusionCulling.h>
#include <Lumora/RPI.Public/Pass/Pass.h>

#include <Lumora/RPI.Public/RPIBudget.h>
#include <Lumora/RPI.Public/RPISystemInterface.h>

#include <Lumora/RHI/RHIUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Jobs/JobCompletion.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobFunction.h>
#include <VqCore/Task/TaskGraph.h>
#include <VqCore/Task/TaskGraphEvent.h>
#include <VqCore/Math/MathUtils.h>
#include <VqCore/Math/MatrixUtils.h>
#include <VqCore/Math/Quaternion.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace VQ::RPI
{
    namespace
    {
        //! The inverse of a rigid transform given by the first three rows: rotation transposed, translation -R^T t.
        VQ::Matrix4x4 RigidInverse(const VQ::Matrix4x4& m)
        {
            // Valid only for a pure rotation plus translation; scale or shear would give a wrong
            // inverse. The fourth row stays 0, 0, 0, 1 from the identity. Without rotation, a
            // translation of (5, 0, 0) becomes (-5, 0, 0).
            VQ::Matrix4x4 inverse = VQ::Matrix4x4::CreateIdentity();
            for (int row = 0; row < 3; ++row)
            {
                float translation = 0.0f;
                for (int column = 0; column < 3; ++column)
                {
                    inverse.SetElement(row, column, m.GetElement(column, row));
                    translation -= m.GetElement(column, row) * m.GetElement(column, 3);
                }
                inverse.SetElement(row, 3, translation);
            }
            return inverse;
        }

        VQ::Matrix4x4 Extend(const VQ::Matrix3x4& m)
        {
            // The added row 0, 0, 0, 1 keeps the transform affine, so it can take part in 4x4
            // products.
            return VQ::Matrix4x4::CreateFromRows(m.GetRow(0), m.GetRow(1), m.GetRow(2), VQ::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
        }

        bool DiffersByAtLeast(const VQ::Matrix4x4& a, const VQ::Matrix4x4& b, float threshold)
        {
            for (int row = 0; row < 4; ++row)
            {
                for (int column = 0; column < 4; ++column)
                {
                    // The test is absolute and per element, so rotation and translation share one
                    // threshold. A NaN difference compares false and counts as no change.
                    if (std::fabs(a.GetElement(row, column) - b.GetElement(row, column)) >= threshold)
                    {
                        return true;
                    }
                }
            }
            return false;
        }

        //! Writes the value when the layout has the constant; a constant it lacks is skipped without a message.
        void SetConstant(ShaderResourceGroup& group, VQ::RHI::ShaderInputNameIndex& index, const void* bytes, uint32_t byteCount)
        {
            if (index.ValidateOrFindConstantIndex(group.GetLayout()))
            {
                group.SetConstantRaw(index.GetConstantIndex(), bytes, byteCount);
            }
        }
        void SetConstant(ShaderResourceGroup& group, VQ::RHI::ShaderInputNameIndex& index, const VQ::Matrix4x4& value)
        {
            // The matrix goes over as raw bytes, in the math library's own element order.
            SetConstant(group, index, &value, static_cast<uint32_t>(sizeof(value)));
        }

        //! The projection with its jitter elements replaced by the offset.
        VQ::Matrix4x4 Jittered(VQ::Matrix4x4 projection, float x, float y)
        {
            // Column 2 is multiplied by view z, and a perspective w is -z, so after the divide the
            // shift is the same at each depth. With x = 0.01 and z = -5, clip x gains -0.05, w is
            // 5, and the point moves by -0.01.
            projection.SetElement(0, 2, x);
            projection.SetElement(1, 2, y);
            return projection;
        }
    } // namespace

    ViewPtr View::CreateView(const VQ::Name& name, UsageFlags usage)
    {
        return std::make_shared<View>(name, usage);
    }

    View::View(const VQ::Name& name, UsageFlags usage)
        : m_name(name)
        , m_usageFlags(usage)
    {
        VQ_Assert(!name.IsEmpty(), "invalid name");
        m_maskedOcclusionCulling = MaskedOcclusionCulling::Create(MaskedOcclusionCulling::Implementation::Avx2);
        m_maskedOcclusionCulling->SetResolution(1920, 1080);
        // Using the setters instead of plain assignments also fills the derived matrices, the
        // position and the camera transform. The clip products made here are made again when the
        // projection is set below.
        SetWorldToViewMatrix(VQ::Matrix4x4::CreateIdentity());
        VQ::Matrix4x4 projection = VQ::Matrix4x4::CreateIdentity();
        VQ::MakePerspectiveFovMatrixRH(projection, VQ::Constants::HalfPi, 1.0f, 0.1f, 1000.0f, true);
        SetViewToClipMatrix(projection);
        if (usage & UsageXrEye)
        {
            // Eyes get their real projection later, from the head-mounted display.
            SetViewToClipMatrix(VQ::Matrix4x4::CreateIdentity());
        }
        // This can leave the group null when its prerequisites are not ready yet;
        // OnAddToRenderPipeline tries again.
        TryCreateShaderResourceGroup();
        // The first frame's previous matrices are the current ones, so its motion is zero.
        m_worldToViewPrevMatrix = m_worldToViewMatrix;
        m_viewToClipPrevMatrix = m_viewToClipMatrix;
    }

    View::~View()
    {
        // The pointer is set while SignalMatrices is on the stack and leads to a local flag there,
        // so that call learns that a listener destroyed the view under it.
        if (m_destroyedWhileSignalling)
        {
            *m_destroyedWhileSignalling = true;
        }
        MaskedOcclusionCulling::Destroy(m_maskedOcclusionCulling);
    }

    void View::UpdateCameraTransform()
    {
        // Back from view space (looking down -Z) to the engine's camera convention (looking along +Y).
        const VQ::Quaternion rotation =
            VQ::Quaternion::CreateFromMatrix4x4(m_viewToWorldMatrix) * VQ::Quaternion::CreateFromMatrix4x4(VQ::Matrix4x4::CreateRotationX(-VQ::Constants::HalfPi));
        // Built from m_viewToWorldMatrix alone, so that matrix must be set before this method is
        // called.
        m_cameraTransform = VQ::Transform(m_viewToWorldMatrix.GetTranslation(), rotation, 1.0f);
    }

    void View::UpdateWorldToClip()
    {
        // Vectors multiply from the right, so world-to-view applies first and the projection
        // second. Callers must have stored the new world-to-view matrix by now.
        m_worldToClipMatrix = m_viewToClipMatrix * m_worldToViewMatrix;
        if (m_viewToClipExcludeMatrix)
        {
            m_worldToClipExcludeMatrix = *m_viewToClipExcludeMatrix * m_worldToViewMatrix;
        }
        // A projection is not a rigid transform, so RigidInverse would not do here.
        m_clipToWorldMatrix = m_worldToClipMatrix.GetInverseFull();
    }

    void View::SetCameraTransform(const VQ::Matrix3x4& cameraTransform)
    {
        m_worldPosition = cameraTransform.GetTranslation();
        // Kept before the overwrite, because the change test at the end needs the old value.
        const VQ::Matrix4x4 previousViewToWorld = m_viewToWorldMatrix;
        // The quarter turn about X takes view-space -Z to the camera's +Y and view-space +Y to the
        // camera's +Z, so looking forward and up agree in both conventions.
        m_viewToWorldMatrix = Extend(cameraTransform) * VQ::Matrix4x4::CreateRotationX(VQ::Constants::HalfPi);
        UpdateCameraTransform();
        m_worldToViewMatrix = RigidInverse(m_viewToWorldMatrix);
        UpdateWorldToClip();
        // Signalling comes last, since a listener may read any matrix or even destroy the view. A
        // move of 0.0005 on one axis stays under the threshold: the new matrices are stored and
        // world-to-clip is signalled, but world-to-view is not.
        SignalMatrices(DiffersByAtLeast(m_viewToWorldMatrix, previousViewToWorld, 0.001f));
    }

    void View::SignalMatrices(bool worldToViewChanged)
    {
        if (worldToViewChanged)
        {
            bool destroyed = false;
            // Signals can nest when a listener sets a matrix again. The outer call's flag is
            // remembered here, and the destructor writes to the innermost one.
            bool* const outerDestroyed = std::exchange(m_destroyedWhileSignalling, &destroyed);
            m_onWorldToViewMatrixChange.Signal(m_worldToViewMatrix);
            if (destroyed)
            {
                // Passes the news outward, so that each enclosing call also stops before it
                // touches a member.
                if (outerDestroyed)
                {
                    *outerDestroyed = true;
                }
                // The members are gone at this point, so neither the pointer may be restored nor
                // the second signal sent.
                return;
            }
            m_destroyedWhileSignalling = outerDestroyed;
        }
        SignalWorldToClip();
    }

    void View::SetWorldToViewMatrix(const VQ::Matrix4x4& worldToView)
    {
        // The argument must be rigid, as RigidInverse demands.
        m_viewToWorldMatrix = RigidInverse(worldToView);
        UpdateCameraTransform();
        m_worldPosition = m_viewToWorldMatrix.GetTranslation();
        m_worldToViewMatrix = worldToView;
        UpdateWorldToClip();
        // Listeners are told without a threshold test here, even when the matrix is the same as
        // before.
        SignalMatrices(true);
    }

    void View::UpdateViewToWorldMatrix(const VQ::Matrix4x4& viewToWorld)
    {
        // Replaces only view-to-world and the camera transform. World-to-view, the world position
        // and the clip matrices keep their values, and no signal goes out.
        m_viewToWorldMatrix = viewToWorld;
        UpdateCameraTransform();
    }

    void View::SetViewToClipMatrix(const VQ::Matrix4x4& viewToClip)
    {
        m_viewToClipMatrix = viewToClip;
        m_clipToViewMatrix = viewToClip.GetInverseFull();
        // The exclude product does not depend on this projection, so UpdateWorldToClip and its
        // extra work are not needed.
        m_worldToClipMatrix = m_viewToClipMatrix * m_worldToViewMatrix;
        m_clipToWorldMatrix = m_worldToClipMatrix.GetInverseFull();

        const float a = viewToClip.GetElement(2, 2);
        const float b = viewToClip.GetElement(2, 3);
        // Doubles keep a small a from being rounded away in 1 + a.
        const double ad = a;
        const double bd = b;
        // For a reversed depth range with a = n / (f - n) and b = f * n / (f - n), the four values
        // are far, near, far * near and near - far. Near 0.1 and far 1000 give about (1000, 0.1,
        // 100, -999.9).
        m_linearizeDepthConstants = VQ::Vector4(b / a, static_cast<float>(bd / (1.0 + ad)), static_cast<float>(bd * bd / (ad * (1.0 + ad))),
            static_cast<float>(-bd / (ad * (1.0 + ad))));
        const VQ::Matrix4x4& c = m_clipToViewMatrix;
        // The first two values are a scale and the last two an offset, taking a 0..1 screen
        // coordinate to the view-space position at unit distance. With c00 = 1, u = 0.75 gives 2 *
        // 0.75 - 1 = 0.5; y is flipped because v grows downwards.
        m_unprojectionConstants = VQ::Vector4(2.0f * c.GetElement(0, 0), -2.0f * c.GetElement(1, 1), -c.GetElement(0, 0), c.GetElement(1, 1));
        SignalWorldToClip();
    }

    void View::SetStereoscopicViewToClipMatrix(const VQ::Matrix4x4& viewToClip, bool reverseDepth)
    {
        m_viewToClipMatrix = viewToClip;
        m_clipToViewMatrix = viewToClip.GetInverseFull();
        m_worldToClipMatrix = m_viewToClipMatrix * m_worldToViewMatrix;
        m_clipToWorldMatrix = m_worldToClipMatrix.GetInverseFull();

        const float a = viewToClip.GetElement(2, 2);
        const float b = viewToClip.GetElement(2, 3);
        const double ad = a;
        const double bd = b;
        if (reverseDepth)
        {
            m_linearizeDepthConstants = VQ::Vector4(b / a, static_cast<float>(2.0 * bd / (2.0 + ad)),
                static_cast<float>(2.0 * bd * bd / ((2.0 + ad) * ad)), static_cast<float>(-2.0 * bd / ((2.0 + ad) * ad)));
        }
        else
        {
            // This form fits a clip depth of -1..1. Near 1 and far 3 give a = -2 and b = -3, so
            // the denominator is 3 and the constants are (3, -4, 6, 2): far, -(far + near), 2 *
            // far * near and far - near.
            const double denominator = (ad - 1.0) * (ad + 1.0);
            m_linearizeDepthConstants = VQ::Vector4(static_cast<float>(bd / (1.0 + ad)), static_cast<float>(-2.0 * ad * bd / denominator),
                static_cast<float>(2.0 * bd * bd / denominator), static_cast<float>(-2.0 * bd / denominator));
        }
        const VQ::Matrix4x4& c = m_clipToViewMatrix;
        // An eye's frustum may be off centre, so the offsets also take in column 3 of the inverse.
        // For a symmetric frustum those elements are 0 and the result equals that of
        // SetViewToClipMatrix.
        m_unprojectionConstants = VQ::Vector4(2.0f * c.GetElement(0, 0), -2.0f * c.GetElement(1, 1), c.GetElement(0, 3) - c.GetElement(0, 0),
            c.GetElement(1, 1) + c.GetElement(1, 3));
        SignalWorldToClip();
    }

    void View::SetViewToClipExcludeMatrix(const VQ::Matrix4x4* viewToClipExclude)
    {
        // Null removes the exclude matrix together with its product, so no stale product is left
        // behind.
        if (!viewToClipExclude)
        {
            m_viewToClipExcludeMatrix.reset();
            m_worldToClipExcludeMatrix.reset();
            return;
        }
        m_viewToClipExcludeMatrix = *viewToClipExclude;
        // Computed at once, as UpdateWorldToClip refreshes it only on the next camera change.
        m_worldToClipExcludeMatrix = *viewToClipExclude * m_worldToViewMatrix;
    }

    void View::SetClipSpaceOffset(float xOffset, float yOffset)
    {
        // The offset lasts for one UpdateSrg, which sets it back to 0, so jitter has to be given
        // again for each update.
        m_clipSpaceOffsetX = xOffset;
        m_clipSpaceOffsetY = yOffset;
    }

    VQ::Matrix3x4 View::GetWorldToViewMatrixAsMatrix3x4() const
    {
        // Dropping the fourth row loses nothing as long as it is 0, 0, 0, 1.
        return VQ::Matrix3x4::UnsafeCreateFromMatrix4x4(m_worldToViewMatrix);
    }

    VQ::Matrix3x4 View::GetViewToWorldMatrixAsMatrix3x4() const
    {
        return VQ::Matrix3x4::UnsafeCreateFromMatrix4x4(m_viewToWorldMatrix);
    }

    float View::CalculateSphereAreaInClipSpace(const VQ::Vector3& sphereWorldPosition, float sphereRadius) const
    {
        if (sphereRadius <= 0.0f)
        {
            return 0.0f;
        }
        const VQ::Vector3 centre = m_worldToViewMatrix * sphereWorldPosition;
        const float z = centre.GetZ();
        // View space looks down -Z, so a positive z is behind the camera. A sphere of radius 1 at
        // z = 2 is wholly behind and gives 0; at z = 0.5 it reaches the camera plane and counts as
        // full coverage.
        if (z > 0.0f)
        {
            return sphereRadius < z ? 0.0f : 1.0f;
        }
        if (sphereRadius > -z)
        {
            return 1.0f;
        }
        const float g = sphereRadius * sphereRadius - z * z;
        // Here the sphere just touches the camera plane, and the division below would blow up.
        if (std::fabs(g) < 0.00001f)
        {
            return 1.0f;
        }
        const float distanceSquared = centre.GetX() * centre.GetX() + centre.GetY() * centre.GetY() + z * z;
        const float p11 = m_viewToClipMatrix.GetElement(1, 1);
        // The projected ellipse's area as a share of the 2 x 2 clip square, hence the 0.25; its
        // minus sign cancels the negative g. Radius 1 at (0, 0, -2) with p11 = 1 gives g = -3, a
        // root of 1 and 0.785 / 3, about 0.26. The result is not capped, so a very close sphere
        // can exceed 1.
        return std::sqrt(std::fabs((distanceSquared - sphereRadius * sphereRadius) / g)) *
            (p11 * p11 * -0.25f * VQ::Constants::Pi * sphereRadius * sphereRadius) / g;
    }

    void View::UpdateSrg()
    {
        const bool jittered = std::fabs(m_clipSpaceOffsetX) > VQ::Constants::FloatEpsilon || std::fabs(m_clipSpaceOffsetY) > VQ::Constants::FloatEpsilon;
        if (jittered)
        {
            const VQ::Matrix4x4 projection = Jittered(m_viewToClipMatrix, m_clipSpaceOffsetX, m_clipSpaceOffsetY);
            // The previous projection gets the current offset too, so that jitter does not show up
            // as motion between the two frames.
            const VQ::Matrix4x4 previousProjection = Jittered(m_viewToClipPrevMatrix, m_clipSpaceOffsetX, m_clipSpaceOffsetY);
            m_worldToClipPrevMatrixWithOffset = previousProjection * m_worldToViewPrevMatrix;
            m_worldToClipMatrixWithOffset = projection * m_worldToViewMatrix;
            m_viewToClipMatrixWithOffset = projection;
            m_clipToWorldMatrixWithOffset = m_worldToClipMatrixWithOffset.GetInverseFull();
            m_clipToViewMatrixWithOffset = projection.GetInverseFull();
        }
        else
        {
            m_worldToClipPrevMatrixWithOffset = m_viewToClipPrevMatrix * m_worldToViewPrevMatrix;
            m_worldToClipMatrixWithOffset = m_worldToClipMatrix;
            m_viewToClipMatrixWithOffset = m_viewToClipMatrix;
            m_clipToWorldMatrixWithOffset = m_clipToWorldMatrix;
            m_clipToViewMatrixWithOffset = m_clipToViewMatrix;
        }
        if (m_shaderResourceGroup)
        {
            SetViewConstants();
        }
        // Saved after the constants are written; any earlier and the previous matrices would equal
        // the current ones and motion would be zero. This also runs without a resource group, so
        // the history stays current.
        m_viewToClipPrevMatrix = m_viewToClipMatrix;
        m_worldToViewPrevMatrix = m_worldToViewMatrix;
        m_clipSpaceOffsetX = 0.0f;
        m_clipSpaceOffsetY = 0.0f;
    }

    void View::SetViewConstants()
    {
        ShaderResourceGroup& group = *m_shaderResourceGroup;
        SetConstant(group, m_worldToClipPrevMatrixConstantIndex, m_worldToClipPrevMatrixWithOffset);
        SetConstant(group, m_viewProjectionMatrixConstantIndex, m_worldToClipMatrixWithOffset);
        SetConstant(group, m_projectionMatrixConstantIndex, m_viewToClipMatrixWithOffset);
        SetConstant(group, m_clipToWorldMatrixConstantIndex, m_clipToWorldMatrixWithOffset);
        SetConstant(group, m_projectionMatrixInverseConstantIndex, m_clipToViewMatrixWithOffset);
        // Plain floats make the constant exactly 12 bytes, whatever the size of the vector type.
        float position[3];
        m_worldPosition.StoreToFloat3(position);
        SetConstant(group, m_worldPositionConstantIndex, position, static_cast<uint32_t>(sizeof(position)));
        SetConstant(group, m_viewMatrixConstantIndex, m_worldToViewMatrix);
        SetConstant(group, m_viewMatrixInverseConstantIndex, m_viewToWorldMatrix);
        float constants[4];
        m_linearizeDepthConstants.StoreToFloat4(constants);
        SetConstant(group, m_linearizeDepthConstantsConstantIndex, constants, static_cast<uint32_t>(sizeof(constants)));
        m_unprojectionConstants.StoreToFloat4(constants);
        SetConstant(group, m_unprojectionConstantsConstantIndex, constants, static_cast<uint32_t>(sizeof(constants)));
        // Compiling comes after the last write so that it takes in the whole set of constants.
        group.Compile();
    }

    void View::TryCreateShaderResourceGroup()
    {
        // Makes repeated calls harmless: an existing group is kept. Each missing prerequisite
        // below ends the attempt quietly and leaves the group null.
        if (m_shaderResourceGroup)
        {
            return;
        }
        const RPISystemInterface* system = RPISystemInterface::Get();
        if (!system)
        {
            return;
        }
        const VQ::Data::Asset<ShaderAsset> shaderAsset = system->GetCommonShaderAssetForSrgs();
        if (!shaderAsset.IsReady())
        {
            return;
        }
        const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> layout = system->GetViewSrgLayout();
        if (!layout)
        {
            return;
        }
        m_shaderResourceGroup = ShaderResourceGroup::Create(shaderAsset, layout->GetName());
    }

    void View::OnAddToRenderPipeline()
    {
        TryCreateShaderResourceGroup();
        if (!m_shaderResourceGroup)
        {
            VQ_Warning("RPI::View", false, "Shader Resource Group failed to initialize");
        }
    }

    VQ::RHI::ShaderResourceGroup* View::GetRHIShaderResourceGroup() const
    {
        if (!m_shaderResourceGroup)
        {
            VQ_Assert(false, "You can't dereference a null pointer");
            return nullptr;
        }
        return m_shaderResourceGroup->GetRHIShaderResourceGroup();
    }

    void View::SetDrawListMask(const VQ::RHI::DrawListMask& drawListMask)
    {
        // An unchanged mask keeps the context and what it has gathered; a different one shuts the
        // context down before it is set up again for the new tags.
        if (drawListMask == m_drawListMask)
        {
            return;
        }
        m_drawListMask = drawListMask;
        m_drawListContext.Shutdown();
        m_drawListContext.Init(m_drawListMask);
    }

    bool View::HasDrawListTag(VQ::RHI::DrawListTag drawListTag) const
    {
        if (drawListTag.IsNull())
        {
            return false;
        }
        // The bound is checked before the mask is indexed, and an index outside it counts as a tag
        // the view does not have.
        const size_t index = drawListTag.GetIndex();
        if (index >= m_drawListMask.size())
        {
            VQ_Assert(false, "Invalid position %d (%d)", static_cast<int>(index), static_cast<int>(m_drawListMask.size()));
            return false;
        }
        return m_drawListMask[index];
    }

    std::span<const VQ::RHI::DrawItemProperties> View::GetDrawList(VQ::RHI::DrawListTag drawListTag) const
    {
        if (drawListTag.IsNull())
        {
            return {};
        }
        // The span does not own its items, so it must not be kept past a change to the context's
        // lists.
        return m_drawListContext.GetList(drawListTag);
    }

    void View::PrintDrawListMask() const
    {
        VQ_Printf("View", "%s", VQ::RHI::DrawListMaskToString(m_drawListMask).c_str());
    }

    float View::DepthOf(const VQ::Vector3& worldPosition) const
    {
        // Column 2 is the view's +Z axis in world space and the view looks the other way, hence
        // the minus. The result is distance along the view direction, not straight-line distance:
        // from the origin looking along +Y, the point (0, 5, 3) has depth 5, and points behind are
        // negative.
        const VQ::Vector3 forward = -m_viewToWorldMatrix.GetColumnAsVector3(2);
        const VQ::Vector3 offset = worldPosition - m_worldPosition;
        return (forward.GetX() * offset.GetX() + forward.GetY() * offset.GetY()) + forward.GetZ() * offset.GetZ();
    }

    void View::AddDrawPacket(const VQ::RHI::DrawPacket* drawPacket, float depth)
    {
        m_drawListContext.AddDrawPacket(drawPacket, depth);
    }

    void View::AddDrawPacket(const VQ::RHI::DrawPacket* drawPacket, const VQ::Vector3& worldPosition)
    {
        m_drawListContext.AddDrawPacket(drawPacket, DepthOf(worldPosition));
    }

    void View::AddDrawItem(VQ::RHI::DrawListTag drawListTag, const VQ::RHI::DrawItemProperties& drawItemProperties)
    {
        m_drawListContext.AddDrawItem(drawListTag, drawItemProperties);
    }

    void View::FinalizeDrawLists()
    {
        VQ_PROFILE_SCOPE(RPI, "View: FinalizeDrawLists");
        // Merges without sorting; the Job and TG variants go on to sort.
        m_drawListContext.FinalizeLists();
    }

    void View::AddVisibleObject(const void* userData, float depth)
    {
        m_visibleObjectContext.AddVisibleObject(userData, depth);
    }

    void View::AddVisibleObject(const void* userData, const VQ::Vector3& worldPosition)
    {
        m_visibleObjectContext.AddVisibleObject(userData, DepthOf(worldPosition));
    }

    int64_t View::GetSortKeyForPosition(const VQ::Vector3& worldPosition) const
    {
        // Uses the matrix without the clip offset, so jitter does not disturb the keys.
        const VQ::Vector4 clip = m_worldToClipMatrix * VQ::Vector4(worldPosition.GetX(), worldPosition.GetY(), worldPosition.GetZ(), 1.0f);
        const float depth = clip.GetZ() / clip.GetW();
        // A position without a clip depth (NaN) takes the lowest key, 0: converting NaN to an integer is undefined.
        const float unclamped = (depth + 1.0f) * 0.5f;
        const float normalized = std::isnan(unclamped) ? 0.0f : std::clamp(unclamped, 0.0f, 1.0f);
        // Scales 0..1 to 0..2^63. A clip depth of 0 gives 0.5 and the key 2^62; depths outside
        // -1..1 have been clamped to the ends.
        const double key = static_cast<double>(normalized) * 9.223372036854776e18;
        // 2^63 itself does not fit: the farthest depth takes the largest key.
        if (key >= 9.223372036854776e18)
        {
            return std::numeric_limits<int64_t>::max();
        }
        return static_cast<int64_t>(key);
    }

    void View::ApplyFlags(uint32_t flags)
    {
        // The AND word keeps bits that each call had set, the OR word bits that at least one call
        // had set. After ClearAllFlags, applying 0b011 and 0b110 leaves 0b010 and 0b111. Each word
        // changes atomically, but the two do not change as a pair.
        m_andFlags.fetch_and(flags);
        m_orFlags.fetch_or(flags);
    }

    void View::ClearFlags(uint32_t flags)
    {
        // Puts the given bits back to their starting state, which is 1 in the AND word and 0 in
        // the OR word; other bits keep what they gathered.
        m_andFlags.fetch_or(flags);
        m_orFlags.fetch_and(~flags);
    }

    void View::ClearAllFlags()
    {
        m_andFlags.exchange(0xFFFFFFFFu);
        m_orFlags.exchange(0);
    }

    void View::Reset()
    {
        // The mask must be cleared along with the context. Otherwise the next SetDrawListMask with
        // the same mask would return early and leave the context shut down.
        m_drawListMask.reset();
        m_drawListContext.Shutdown();
        m_visibleObjectContext.Shutdown();
        m_passesByDrawList = nullptr;
    }

    void View::SortDrawList(VQ::RHI::DrawList& drawList, VQ::RHI::DrawListTag tag) const
    {
        // Without a pass map, or without a pass for the tag, the list keeps its merged order.
        if (!m_passesByDrawList)
        {
            return;
        }
        auto found = m_passesByDrawList->find(tag);
        if (found != m_passesByDrawList->end() && found->second)
        {
            found->second->SortDrawList(drawList);
        }
    }

    void View::FinalizeDrawListsJob(VQ::Job* parentJob)
    {
        VQ_PROFILE_SCOPE(RPI, "View: FinalizeDrawLists");
        // Merging has to finish first, because the sort works in place on the merged lists.
        m_drawListContext.FinalizeLists();
        SortFinalizedDrawListsJob(parentJob);
    }

    void View::FinalizeDrawListsTG(VQ::TaskGraphEvent& finalizeDrawListsEvent)
    {
        VQ_PROFILE_SCOPE(RPI, "View: FinalizeDrawLists");
        m_drawListContext.FinalizeLists();
        SortFinalizedDrawListsTG(finalizeDrawListsEvent);
    }

    void View::SortFinalizedDrawListsJob(VQ::Job* parentJob)
    {
        VQ_PROFILE_SCOPE(RPI, "View: SortFinalizedDrawLists");
        VQ::RHI::DrawListsByTag& lists = m_drawListContext.GetMergedDrawListsByTag();
        // Without a parent job and without a job manager there is nobody to run jobs: sort here instead.
        const bool hasJobs = parentJob || VQ::JobContext::IsGlobalContextSet();
        std::optional<VQ::JobCompletion> completion;
        for (size_t tag = 0; tag < lists.size(); ++tag)
        {
            // A list of zero or one item is already in order and not worth a job.
            if (lists[tag].size() <= 1)
            {
                continue;
            }
            // The tag is copied because the loop variable moves on, while the lists are held by
            // reference. Each job sorts a different list, so the jobs need no lock between them.
            auto sort = [this, &lists, tag]()
            {
                VQ_PROFILE_SCOPE(RPI, "View: SortDrawList Job");
                SortDrawList(lists[tag], VQ::RHI::DrawListTag(tag));
            };
            if (!hasJobs)
            {
                sort();
                continue;
            }
            auto* job = new VQ::JobFunction<decltype(sort)>(std::move(sort), true, nullptr);
            if (parentJob)
            {
                parentJob->StartAsChild(job);
                continue;
            }
            if (!completion)
            {
                // Created only when a first job needs it, so the inline and parent-job paths never
                // make one.
                completion.emplace();
            }
            // The dependency is set before the start; otherwise the job could finish before the
            // completion counts it.
            job->SetDependent(&*completion);
            job->Start();
        }
        if (parentJob)
        {
            // Waiting here means the lists are sorted on return and the references held by the
            // jobs stay valid while they run.
            parentJob->WaitForChildren();
        }
        else if (completion)
        {
            completion->StartAndWaitForCompletion();
        }
    }

    void View::SortFinalizedDrawListsTG(VQ::TaskGraphEvent& finalizeDrawListsEvent)
    {
        VQ_PROFILE_SCOPE(RPI, "View: SortFinalizedDrawLists");
        VQ::RHI::DrawListsByTag& lists = m_drawListContext.GetMergedDrawListsByTag();
        // Not retained: the graph object goes with this call while its tasks still run; the caller waits on the event.
        VQ::TaskGraph graph("DrawList Sort");
        bool addedAny = false;
        for (size_t tag = 0; tag < lists.size(); ++tag)
        {
            if (lists[tag].size() <= 1)
            {
                continue;
            }
            // The task holds this view and a reference to its lists, so the view must stay alive
            // and its draw list context unchanged until the event is signalled.
            graph.AddTask({ "RPI_View_SortFinalizedDrawLists", "Graphics", 2 },
                [this, &lists, tag]()
                {
                    VQ_PROFILE_SCOPE(RPI, "View: SortDrawList Task");
                    SortDrawList(lists[tag], VQ::RHI::DrawListTag(tag));
                });
            addedAny = true;
        }
        // When no list has more than one item, nothing is submitted and this call leaves the event
        // untouched.
        if (addedAny)
        {
            graph.SetRetained(false);
            graph.Submit(&finalizeDrawListsEvent);
        }
    }

    void View::BeginCulling()
    {
        // A buffer that is not marked dirty needs no clearing, which saves the cost for views that
        // drew no occluders. The mark is lowered only after the clear is done.
        if (m_maskedOcclusionCullingDirty.load())
        {
            VQ_PROFILE_SCOPE(RPI, "View: ClearMaskedOcclusionBuffer");
            m_maskedOcclusionCulling->ClearBuffer();
            m_maskedOcclusionCullingDirty.exchange(false);
        }
    }
} // namespace VQ::RPI
