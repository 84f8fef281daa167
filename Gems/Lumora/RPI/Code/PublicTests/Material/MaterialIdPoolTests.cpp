/*
 * Checks how a material id pool hands out ids: a released id is given out again before the next id
 * grows, and freeing the highest id lowers the next id past the free ids directly beneath it.
 */
#include <Lumora/RPI.Public/Material/MaterialIdPool.h>

#include <gtest/gtest.h>

namespace
{
    using VQ::RPI::MaterialIdPool;

    TEST(MaterialIdPoolTest, ReleasedIdsAreReusedBeforeNewOnes)
    {
        MaterialIdPool pool;
        EXPECT_EQ(pool.Allocate(), 0);
        EXPECT_EQ(pool.Allocate(), 1);
        EXPECT_EQ(pool.Allocate(), 2);
        pool.Release(0);
        EXPECT_EQ(pool.GetNextId(), 3);
        EXPECT_EQ(pool.Allocate(), 0);
        EXPECT_EQ(pool.Allocate(), 3);
    }

    TEST(MaterialIdPoolTest, ReleasingTheHighestIdTrimsEveryTrailingFreeId)
    {
        MaterialIdPool pool;
        for (int i = 0; i < 5; ++i)
        {
            pool.Allocate();
        }
        // Free ids 3 and 2, released out of order, then the highest.
        pool.Release(3);
        pool.Release(2);
        EXPECT_EQ(pool.GetNextId(), 5);
        pool.Release(4);
        EXPECT_EQ(pool.GetNextId(), 2);
        EXPECT_EQ(pool.Allocate(), 2) << "nothing free below the next id: a new one";
        pool.Release(2);
        pool.Release(0);
        // Releasing 2 lowered the next id to 2 and 0 waited below it; freeing 1 now trims both 1
        // and 0.
        pool.Release(1);
        EXPECT_EQ(pool.GetNextId(), 0);
        EXPECT_EQ(pool.Allocate(), 0);
    }
} // namespace
