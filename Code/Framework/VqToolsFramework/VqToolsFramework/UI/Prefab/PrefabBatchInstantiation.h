#pragma once
// Many instances of one prefab at once: the dialog that asks how many, how
// they are laid out and how they are named, and the positions of the layouts.
// The first position is always the base; a layout yields exactly as many
// positions as instances, computed in double precision and stored as floats.
// User-interface thread only (the dialog is modal).

#include <VqCore/Math/Vector3.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <optional>
#include <random>

namespace VqToolsFramework::Prefab
{
    //! What the batch dialog asks; the fields hold the dialog's defaults.
    struct BatchInstantiationParameters
    {
        bool m_randomDistribution = false;
        int m_rowSpacing = 1; //!< step along X of the spiral grid
        int m_columnSpacing = 1; //!< step along Y of the spiral grid
        int m_rowRange = 1; //!< upper end of the random X offset
        int m_columnRange = 1; //!< upper end of the random Y offset
        int m_totalCount = 10;
        int m_startNumber = 0;
        VQStd::string m_baseName; //!< UTF-8
    };

    //! Runs the modal "Batch Instance" dialog; empty when the user cancelled or closed it.
    std::optional<BatchInstantiationParameters> QueryUserForBatchInstantiationParameters();

    //! A square spiral around the base: runs of 1, 1, 2, 2, 3, 3, ... steps, first along +X, then +Y,
    //! then -X, -Y and so on. Z stays the base's. Fewer than one instance yields the base alone.
    VQStd::vector<VQ::Vector3> GenerateSpiralGridPositions(const VQ::Vector3& base, int count, int rowSpacing, int columnSpacing);

    //! The base, then positions offset by 1 + u * (range - 1) along X (row range) and Y (column range),
    //! u uniform in [0, 1) from two outputs of the generator each.
    VQStd::vector<VQ::Vector3> GenerateRandomPositions(
        const VQ::Vector3& base, int count, int rowRange, int columnRange, std::mt19937& generator);

    //! The positions of the layout the parameters choose; the random one is seeded afresh from the platform.
    VQStd::vector<VQ::Vector3> GenerateBatchPositions(const VQ::Vector3& base, const BatchInstantiationParameters& parameters);
} // namespace VqToolsFramework::Prefab
