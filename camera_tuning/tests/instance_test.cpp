// The sensor-info instance of one sensor, with the template compiled into the
// test for that sensor (the instance is not exported by the library).
#include <gtest/gtest.h>
#include <kv/logcapture.h>

#include <cstring>

#include "camera_tuning/SensorInfo.h"

namespace {

typedef NSFeature::RAWSensorInfo<KV_CAMERA_SENSOR_ID> Raw;

TEST(SensorInfoInstance, OneInstanceAnsweringItsIdAndNoDriverNames) {
  Raw* instance = Raw::getInstance();
  ASSERT_NE(nullptr, instance);
  EXPECT_EQ(instance, Raw::getInstance());
  const NSFeature::SensorInfoBase& base = *instance;
  EXPECT_EQ(static_cast<uint32_t>(KV_EXPECTED_SENSOR_ID), base.GetID());
  EXPECT_EQ(NSFeature::SensorInfoBase::EType_RAW, base.GetType());
  EXPECT_EQ(nullptr, base.getDrvName());
  EXPECT_EQ(nullptr, base.getDrvMacroName());
  alignas(8) char provider[16] = {};
  EXPECT_EQ(0u, instance->GetFeatureProvider(
                    reinterpret_cast<NSFeature::FeatureInfoProvider&>(provider)));
}

// Reached through the virtual table even where no export offers it.
TEST(SensorInfoInstance, FlickerParametersBehindTheVirtualTable) {
  const Raw* instance = Raw::getInstance();
  kv::LogCapture log;
  FLICKER_PARA_T out;
  memset(&out, 0xA5, sizeof out);
  EXPECT_EQ(0u, instance->impGetFlickerPara(0, 1, &out));
  EXPECT_EQ(-194, out.words[13]);
  EXPECT_EQ(0xFFFFFFFFu, instance->impGetFlickerPara(0, 3, &out));
  EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, KV_EXPECTED_SENSOR_TAG,
                           "impGetFlickerPara(): failed to find prameters."));
  std::vector<uint8_t> buffer(sizeof(CAMERA_3A_RECORD_T));
  EXPECT_EQ(0u, Raw::getDefaultData(CAMERA_DATA_3A_RECORD, buffer.data(), buffer.size()));
  uint32_t id;
  memcpy(&id, buffer.data() + 4, sizeof id);
  EXPECT_EQ(static_cast<uint32_t>(KV_EXPECTED_SENSOR_ID), id);
}

}  // namespace
