package com.korvalen.perfframe;

/** The framework's frame hint manager, as far as its natives go. */
public final class FrameHintManagerImpl {
    private FrameHintManagerImpl() {}

    public static native int nativeMarkIntendedVsync(int frameId, long vsyncTimeNs);
    public static native int nativeMarkNoRender(long frameTimeNs);
    public static native int nativeMarkDrawStart(long drawStartNs);
    public static native int nativeMarkFrameComplete(int frameId, int dropped, int flags, long completeNs);
}
