#pragma once

namespace VqBenchmark
{
    //! Prints the table of the network serializers beside memcpy; returns the number of sizes whose read-back differed.
    int RunSerializerTable();
} // namespace VqBenchmark
