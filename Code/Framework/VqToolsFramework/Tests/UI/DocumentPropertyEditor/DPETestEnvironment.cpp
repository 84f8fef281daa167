// Names interned into statics by the schema live for the whole test program.
#include <Common/NameDictionaryScope.h>

namespace DPETestEnvironment
{
    ::testing::Environment* const s_names = ::testing::AddGlobalTestEnvironment(new VqTest::NameDictionaryEnvironment());
} // namespace DPETestEnvironment
