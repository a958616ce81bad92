package com.korvalen.amsAal;

/** The framework's backlight utility, as far as its natives go. */
public final class AalUtils {
    private AalUtils() {}

    public static native void setSmartBacklightStrength(int strength);
}
