#!/usr/bin/python3
"""The desktop's side of the tray for the end-to-end tests, on the private
session bus the test made: owns org.kde.StatusNotifierWatcher and
org.freedesktop.Notifications and writes, as JSON lines, what a user would
see: the item's icon name each time it changes, and every balloon.

usage: tray_watch.py LOG_FILE
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

LOG = sys.argv[1]
ITEM = "org.kde.StatusNotifierItem"


def log(**entry):
    with open(LOG, "a") as f:
        f.write(json.dumps(entry) + "\n")


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []

    @dbus.service.method("org.kde.StatusNotifierWatcher", in_signature="s", out_signature="",
                         sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # The argument is the item's path (at the caller's name) or a name.
        path = service if service.startswith("/") else "/StatusNotifierItem"
        name = sender if service.startswith("/") else service
        self.items.append(name + path)
        log(event="item", name=str(name), path=str(path))
        self.bus.add_signal_receiver(lambda *a: self.icon(name, path), signal_name="NewIcon",
                                     dbus_interface=ITEM, bus_name=name, path=path)
        self.bus.add_signal_receiver(lambda *a: self.icon(name, path), signal_name="NewStatus",
                                     dbus_interface=ITEM, bus_name=name, path=path)
        GLib.idle_add(self.icon, name, path)

    def icon(self, name, path):
        # Asked without waiting: the program may itself be waiting for this
        # process (a balloon is a blocking call), and a blocking question
        # here would hold both up.
        props = dbus.Interface(self.bus.get_object(name, path, introspect=False),
                               dbus.PROPERTIES_IFACE)
        props.GetAll(ITEM, reply_handler=lambda p: log(event="icon", icon=str(p.get("IconName")),
                                                        status=str(p.get("Status"))),
                     error_handler=lambda e: log(event="icon-error", error=str(e)))
        return False

    @dbus.service.method("org.kde.StatusNotifierWatcher", in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, iface, prop):
        return self.GetAll(iface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, iface):
        return {"IsStatusNotifierHostRegistered": dbus.Boolean(True),
                "ProtocolVersion": dbus.Int32(0),
                "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s")}

    @dbus.service.signal("org.kde.StatusNotifierWatcher", signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.next = 0

    @dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i",
                         out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.next += 1
        log(event="balloon", summary=str(summary), body=str(body))
        return dbus.UInt32(self.next)

    @dbus.service.method("org.freedesktop.Notifications", in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        pass

    @dbus.service.method("org.freedesktop.Notifications", in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method("org.freedesktop.Notifications", in_signature="",
                         out_signature="ssss")
    def GetServerInformation(self):
        return ("road", "volan-e2e", "1", "1.2")


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
keep = [dbus.service.BusName("org.kde.StatusNotifierWatcher", bus),
        dbus.service.BusName("org.freedesktop.Notifications", bus)]
objs = [Watcher(bus), Notifications(bus)]
log(event="ready")
GLib.MainLoop().run()
