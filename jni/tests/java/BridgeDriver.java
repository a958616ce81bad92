import com.korvalen.amsAal.AalUtils;
import com.korvalen.perfframe.FrameHintManagerImpl;
import com.korvalen.powerhalwrapper.PowerHalWrapper;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CyclicBarrier;

/**
 * Loads libframehint_jni as the framework does and calls its natives, printing
 * each call as "name(arguments) = result".
 *   calls          every native once: a frame, hints, an application state
 *                  (one with no package name), a scenario's life, the backlight
 *   race THREADS   THREADS threads make their first power call at the same moment
 *   backlight      only AalUtils.setSmartBacklightStrength
 * A class that is missing or has no natives is reported as "<Class>: <error>".
 */
public final class BridgeDriver {
    private BridgeDriver() {}

    interface Group {
        void run() throws Exception;
    }

    static synchronized void print(String name, Object result, Object... args) {
        StringBuilder line = new StringBuilder(name).append('(');
        for (int i = 0; i < args.length; i++) {
            if (i > 0) line.append(", ");
            Object a = args[i];
            line.append(a == null ? "(null)" : a instanceof String ? "\"" + a + "\"" : a.toString());
        }
        line.append(')');
        if (result != null) line.append(" = ").append(result);
        System.out.println(line);
    }

    static void group(String className, Group calls) throws Exception {
        try {
            calls.run();
        } catch (NoClassDefFoundError | UnsatisfiedLinkError e) {
            System.out.println(className + ": " + e.getClass().getSimpleName());
        }
    }

    static void frames() throws Exception {
        group("FrameHintManagerImpl", () -> {
            print("nativeMarkIntendedVsync", FrameHintManagerImpl.nativeMarkIntendedVsync(11, 4294967307L), 11, 4294967307L);
            print("nativeMarkDrawStart", FrameHintManagerImpl.nativeMarkDrawStart(4294967313L), 4294967313L);
            print("nativeMarkFrameComplete", FrameHintManagerImpl.nativeMarkFrameComplete(11, 2, 5, 4294967331L), 11, 2, 5, 4294967331L);
            print("nativeMarkNoRender", FrameHintManagerImpl.nativeMarkNoRender(-4294967337L), -4294967337L);
        });
    }

    static void power() throws Exception {
        group("PowerHalWrapper", () -> {
            print("nativeZyrPowerHint", PowerHalWrapper.nativeZyrPowerHint(21, 22), 21, 22);
            print("nativeZyrCusPowerHint", PowerHalWrapper.nativeZyrCusPowerHint(23, -24), 23, -24);
            print("nativeQuerySysInfo", PowerHalWrapper.nativeQuerySysInfo(25, 26), 25, 26);
            print("nativeNotifyAppState", PowerHalWrapper.nativeNotifyAppState("com.example.app", "MainActivity", 4242, 1),
                  "com.example.app", "MainActivity", 4242, 1);
            print("nativeNotifyAppState", PowerHalWrapper.nativeNotifyAppState(null, "SplashActivity", 4243, 0),
                  null, "SplashActivity", 4243, 0);
            int handle = PowerHalWrapper.nativeScnReg();
            print("nativeScnReg", handle);
            print("nativeScnConfig", PowerHalWrapper.nativeScnConfig(handle, 31, 32, 33, 34, 35), handle, 31, 32, 33, 34, 35);
            print("nativeScnUltraCfg", PowerHalWrapper.nativeScnUltraCfg(handle, 41, 42, 43, 44, -45), handle, 41, 42, 43, 44, -45);
            print("nativeScnEnable", PowerHalWrapper.nativeScnEnable(handle, 500), handle, 500);
            print("nativeScnDisable", PowerHalWrapper.nativeScnDisable(handle), handle);
            print("nativeScnUnreg", PowerHalWrapper.nativeScnUnreg(handle), handle);
        });
    }

    static void backlight() throws Exception {
        group("AalUtils", () -> {
            AalUtils.setSmartBacklightStrength(128);
            print("setSmartBacklightStrength", null, 128);
        });
    }

    static void race(int threads) throws Exception {
        CyclicBarrier start = new CyclicBarrier(threads);
        List<Thread> running = new ArrayList<>();
        for (int i = 0; i < threads; i++) {
            final int hint = i;
            Thread t = new Thread(() -> {
                try {
                    start.await();
                    print("nativeZyrPowerHint", PowerHalWrapper.nativeZyrPowerHint(hint, 100 + hint), hint, 100 + hint);
                } catch (Exception e) {
                    System.out.println("race: " + e);
                }
            });
            t.start();
            running.add(t);
        }
        for (Thread t : running) t.join();
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("framehint_jni");
        System.out.println("loaded libframehint_jni");
        String scenario = args.length > 0 ? args[0] : "calls";
        switch (scenario) {
            case "calls":
                frames();
                power();
                backlight();
                break;
            case "race":
                race(args.length > 1 ? Integer.parseInt(args[1]) : 8);
                break;
            case "backlight":
                backlight();
                break;
            default:
                System.err.println("unknown scenario " + scenario);
                System.exit(2);
        }
    }
}
