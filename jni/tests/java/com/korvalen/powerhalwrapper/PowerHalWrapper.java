package com.korvalen.powerhalwrapper;

/** The framework's power HAL wrapper, as far as its natives go. */
public final class PowerHalWrapper {
    private PowerHalWrapper() {}

    public static native int nativeZyrPowerHint(int hint, int data);
    public static native int nativeZyrCusPowerHint(int hint, int data);
    public static native int nativeQuerySysInfo(int cmd, int param);
    public static native int nativeNotifyAppState(String packageName, String activity, int pid, int state);
    public static native int nativeScnReg();
    public static native int nativeScnConfig(int handle, int cmd, int param1, int param2, int param3, int param4);
    public static native int nativeScnUnreg(int handle);
    public static native int nativeScnEnable(int handle, int timeout);
    public static native int nativeScnDisable(int handle);
    public static native int nativeScnUltraCfg(int handle, int cmd, int param1, int param2, int param3, int param4);
}
