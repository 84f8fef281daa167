/*
 * Checks a running statistic against figures worked out by hand, then checks who owns the profiler
 * proxy that a system component creates. The statistic tests feed samples through the Pushed
 * helper or straight into PushSample and read the results back through the getters. The component
 * tests follow one proxy through three places that must agree: the component's own pointer, the
 * VQ::Interface registry and the static slot of TimedScope. Registry and slot outlive a single
 * test, so the order of Activate, Deactivate and scope ends matters, and recorded asserts show
 * when a registration was refused.
 */
#include <VqCore/Statistics/RunningStatistic.h>
#include <VqCore/Statistics/StatisticalProfilerProxySystemComponent.h>

#include <VqCore/Interface/Interface.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace
{
    using VQ::Statistics::RunningStatistic;
    using VQ::Statistics::VarianceType;

    RunningStatistic Pushed(std::initializer_list<double> samples)
    {
        RunningStatistic statistic;
        for (double sample : samples)
        {
            statistic.PushSample(sample);
        }
        return statistic;
    }

    TEST(RunningStatistic, SummarisesTheSamples)
    {
        struct Case
        {
            std::initializer_list<double> m_samples;
            double m_min, m_max, m_sum, m_mean, m_last, m_population, m_sample;
        };
        // The first row has mean 5 and squared deviations 9+1+1+1+0+0+4+16 = 32, so the population
        // variance is 32/8 = 4 and the sample variance 32/7. A single sample would divide by zero
        // in the sample form, so 0 is expected there. The negative row catches a maximum that
        // starts from 0, and the positive rows catch such a minimum.
        const Case cases[] = {
            { { 2, 4, 4, 4, 5, 5, 7, 9 }, 2, 9, 40, 5, 9, 4, 32.0 / 7 },
            { { 3.5 }, 3.5, 3.5, 3.5, 3.5, 3.5, 0, 0 },
            { { -3, -1, -2 }, -3, -1, -6, -2, -2, 2.0 / 3, 1 },
            { { 5, 1, 9 }, 1, 9, 15, 5, 9, 32.0 / 3, 16 },
        };
        for (const Case& c : cases)
        {
            const RunningStatistic statistic = Pushed(c.m_samples);
            EXPECT_EQ(statistic.GetNumSamples(), c.m_samples.size());
            EXPECT_DOUBLE_EQ(statistic.GetMinimum(), c.m_min);
            EXPECT_DOUBLE_EQ(statistic.GetMaximum(), c.m_max);
            EXPECT_DOUBLE_EQ(statistic.GetSum(), c.m_sum);
            EXPECT_DOUBLE_EQ(statistic.GetAverage(), c.m_mean);
            EXPECT_DOUBLE_EQ(statistic.GetMostRecentSample(), c.m_last);
            EXPECT_DOUBLE_EQ(statistic.GetVariance(), c.m_population);
            EXPECT_DOUBLE_EQ(statistic.GetVariance(VarianceType::Sample), c.m_sample);
            EXPECT_DOUBLE_EQ(statistic.GetStdev(), std::sqrt(c.m_population));
            EXPECT_DOUBLE_EQ(statistic.GetStdev(VarianceType::Sample), std::sqrt(c.m_sample));
        }
        EXPECT_DOUBLE_EQ(Pushed({ 2, 4, 4, 4, 5, 5, 7, 9 }).GetStdev(), 2.0);
    }

    TEST(RunningStatistic, ResetStartsAfresh)
    {
        // The samples spread to both sides of 7, so a minimum of -50 or a maximum of 100 left over
        // from before the reset would show in the checks after the next push.
        RunningStatistic statistic = Pushed({ 1, 100, -50 });
        statistic.Reset();
        EXPECT_EQ(statistic.GetNumSamples(), 0u);
        EXPECT_EQ(statistic.GetSum(), 0.0);
        EXPECT_EQ(statistic.GetVariance(), 0.0);
        statistic.PushSample(7);
        EXPECT_EQ(statistic.GetMinimum(), 7.0);
        EXPECT_EQ(statistic.GetMaximum(), 7.0);
        EXPECT_EQ(statistic.GetAverage(), 7.0);
        // One sample equals its own mean, so a nonzero sum here means that deviations from the
        // earlier samples survived the reset.
        EXPECT_EQ(statistic.GetSumOfSquaredDeviations(), 0.0);
    }

    TEST(RunningStatistic, StaysAccurateForALargeOffset)
    {
        // A sum of squares loses every digit of this spread; the online update does not.
        RunningStatistic statistic;
        for (int i = 0; i < 100000; ++i)
        {
            // Even steps push 1e9 - 1 and odd steps 1e9 + 1, 50000 of each, so the mean is 1e9 and
            // the variance exactly 1. A square near 1e18 is stored in a double in steps of 128,
            // far coarser than that variance.
            statistic.PushSample(1e9 + (i % 2 ? 1.0 : -1.0));
        }
        EXPECT_NEAR(statistic.GetVariance(), 1.0, 1e-6);
        EXPECT_NEAR(statistic.GetAverage(), 1e9, 1e-6);
    }

    TEST(StatisticalProfilerProxySystemComponent, OwnsTheRegisteredProxyWhileActive)
    {
        using VQ::Statistics::StatisticalProfilerProxy;
        // Declared before the component and therefore destroyed after it, so the trace still
        // exists while the component's destructor runs.
        VqTest::RecordingTrace trace;
        VQ::Statistics::StatisticalProfilerProxySystemComponent component;
        EXPECT_EQ(component.GetProfilerProxy(), nullptr);
        EXPECT_EQ(VQ::Interface<StatisticalProfilerProxy>::Get(), nullptr);

        component.Activate();
        StatisticalProfilerProxy* first = component.GetProfilerProxy();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(VQ::Interface<StatisticalProfilerProxy>::Get(), first);

        {
            // The registry already holds the component's proxy, so constructing a second one
            // raises the assert. Its destructor runs at the closing brace and must not unregister
            // a proxy that is not its own.
            StatisticalProfilerProxy second;
            ASSERT_EQ(trace.Asserts().size(), 1u);
            // Searching backwards from position 0 can match at the start alone, which makes this a
            // prefix test that leaves the rest of the message open.
            EXPECT_EQ(trace.Asserts()[0].rfind("Interface 'StatisticalProfilerProxy' already registered!", 0), 0u);
        }
        EXPECT_EQ(VQ::Interface<StatisticalProfilerProxy>::Get(), first) << "a refused proxy leaves the registered one";

        component.Deactivate();
        EXPECT_EQ(component.GetProfilerProxy(), nullptr);
        EXPECT_EQ(VQ::Interface<StatisticalProfilerProxy>::Get(), nullptr);

        component.Activate();
        EXPECT_NE(component.GetProfilerProxy(), nullptr);
        EXPECT_EQ(VQ::Interface<StatisticalProfilerProxy>::Get(), component.GetProfilerProxy());
        component.Deactivate();
        // The count is still the one from the refused proxy: activating again after a Deactivate
        // registers without complaint, because the registry entry was cleared.
        EXPECT_EQ(trace.Asserts().size(), 1u);

        StatisticalProfilerProxy::TimedScope::SetProfilerProxy(first);
        EXPECT_EQ(StatisticalProfilerProxy::TimedScope::GetProfilerProxy(), first);
        StatisticalProfilerProxy::TimedScope::SetProfilerProxy(nullptr);
    }

    TEST(StatisticalProfilerProxySystemComponent, TimedScopesNeverReportToADestroyedProxy)
    {
        using VQ::Statistics::StatisticalProfilerProxy;
        VqTest::RecordingTrace trace;
        VQ::Statistics::StatisticalProfilerProxySystemComponent component;
        component.Activate();
        // Points the static slot at the component's proxy, so that the Deactivate which follows
        // has something to clear.
        StatisticalProfilerProxy::TimedScope::SetProfilerProxy(component.GetProfilerProxy());
        component.Deactivate();
        EXPECT_EQ(StatisticalProfilerProxy::TimedScope::GetProfilerProxy(), nullptr) << "timed scopes keep a destroyed proxy";

        // A proxy that goes away leaves the scopes of another one alone.
        component.Activate();
        {
            StatisticalProfilerProxy other; // refused by the registry: the component's is registered
            StatisticalProfilerProxy::TimedScope::SetProfilerProxy(&other);
            // The slot now holds the address of the other proxy. The component's proxy must
            // compare before clearing, or this call would silence scopes that belong to somebody
            // else.
            component.Deactivate();
            EXPECT_EQ(StatisticalProfilerProxy::TimedScope::GetProfilerProxy(), &other);
        }
        // The other proxy ended with the block and cleared the slot itself, although it was never
        // the registered one.
        EXPECT_EQ(StatisticalProfilerProxy::TimedScope::GetProfilerProxy(), nullptr);
        EXPECT_EQ(trace.Asserts().size(), 1u);
    }

    TEST(StatisticalProfilerProxySystemComponent, SecondCallsOfActivateAndDeactivateChangeNothing)
    {
        using VQ::Statistics::StatisticalProfilerProxy;
        VqTest::RecordingTrace trace;
        VQ::Statistics::StatisticalProfilerProxySystemComponent component;
        // Deactivate before the first Activate has no proxy to release and must leave the
        // component able to start.
        component.Deactivate();
        component.Activate();
        StatisticalProfilerProxy* first = component.GetProfilerProxy();
        // Creating another proxy here would change the pointer or be refused by the registry with
        // an assert, and the checks below look for both.
        component.Activate();
        EXPECT_EQ(component.GetProfilerProxy(), first);
        component.Deactivate();
        component.Deactivate();
        EXPECT_EQ(VQ::Interface<StatisticalProfilerProxy>::Get(), nullptr);
        component.Activate();
        EXPECT_EQ(VQ::Interface<StatisticalProfilerProxy>::Get(), component.GetProfilerProxy());
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace
