// sensorprobe: the sensors the framework cannot switch on, driven in-process
// on a simulated handset through the module's drivers.
#pragma once

// Why these sensors are not reached through sensortest.
constexpr const char* kWhyNotSensortest =
    "Why not sensortest: the framework cannot switch these sensors on. The module's sensor\n"
    "list announces five sensors only (its default list; the kernel's chip table can only\n"
    "remove or replace entries), and the sensor manager refuses sensors that are not\n"
    "listed. Their drivers are reached through the module's internal interface instead,\n"
    "as its tests reach them.\n";

// The subcommands; argv starts after the subcommand's name.
int runMag(int argc, char** argv);
int runWalk(int argc, char** argv);
int runFusion(int argc, char** argv);
