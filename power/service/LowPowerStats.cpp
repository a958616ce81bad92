/*
 * Turns one SuspendRecord snapshot into the two HIDL statistics vectors: two platform states, the
 * first with a single voter, and one subsystem with two states. Every residency and voting time is
 * the record's seconds in milliseconds, and every transition and vote count is its count, so
 * callers see the same two numbers everywhere. Nothing here reads shared state itself; the caller
 * passes the snapshot.
 */
#include "LowPowerStats.h"

namespace vendor::korvalen::hardware::power::V2_0::implementation {

using ::android::hardware::hidl_vec;
using ::android::hardware::power::V1_0::PowerStatePlatformSleepState;
using ::android::hardware::power::V1_0::PowerStateVoter;
using ::android::hardware::power::V1_1::PowerStateSubsystem;
using ::android::hardware::power::V1_1::PowerStateSubsystemSleepState;

namespace {

uint64_t residencyMs(const SuspendRecord& suspend) {
  // Widened to 64 bits before the multiply. The resolution is whole seconds, so 90 s gives 90000
  // ms and every value is a multiple of 1000.
  return static_cast<uint64_t>(suspend.seconds) * 1000;
}

}  // namespace

hidl_vec<PowerStatePlatformSleepState> platformSleepStates(const SuspendRecord& suspend) {
  const uint64_t t = residencyMs(suspend);
  // Goes through uint32_t so the 32-bit count widens without sign extension.
  const uint64_t n = static_cast<uint32_t>(suspend.count);
  hidl_vec<PowerStatePlatformSleepState> states;
  states.resize(2);
  states[0].name = "DEEPIDLE";
  states[0].residencyInMsecSinceBoot = t;
  states[0].totalTransitions = n;
  states[0].supportedOnlyInSuspend = false;
  states[0].voters.resize(1);
  states[0].voters[0].name = "AP";
  states[0].voters[0].totalTimeInMsecVoting = t;
  states[0].voters[0].totalNumberOfTimesVotedSinceBoot = n;
  // The second platform state keeps an empty voter list.
  states[1].name = "SODI3";
  states[1].residencyInMsecSinceBoot = t;
  states[1].totalTransitions = n;
  states[1].supportedOnlyInSuspend = false;
  return states;
}

hidl_vec<PowerStateSubsystem> subsystemSleepStates(const SuspendRecord& suspend) {
  const uint64_t t = residencyMs(suspend);
  const uint64_t n = static_cast<uint32_t>(suspend.count);
  hidl_vec<PowerStateSubsystem> subsystems;
  subsystems.resize(1);
  subsystems[0].name = "CONSYS";
  subsystems[0].states.resize(2);
  const char* names[] = {"DpIdle", "SODI3"};
  for (size_t i = 0; i < 2; ++i) {
    PowerStateSubsystemSleepState& s = subsystems[0].states[i];
    s.name = names[i];
    s.residencyInMsecSinceBoot = t;
    s.totalTransitions = n;
    s.lastEntryTimestampMs = 0;
    s.supportedOnlyInSuspend = false;
  }
  return subsystems;
}

}  // namespace vendor::korvalen::hardware::power::V2_0::implementation
