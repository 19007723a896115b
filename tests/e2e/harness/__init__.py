"""End-to-end harness: real X server, real window manager, real input."""

from .app import App
from .atspi import Node, Tree, look, wait_look
from .browser import RecordingBrowser
from .case import QuendalTestCase, config, main
from .procs import wait_until
from .proxy import RecordingProxy, Request, Response, reporting_page
from .session import Session
from .xutil import WindowWatcher, XConn

__all__ = [
    "App", "Node", "Tree", "look", "wait_look", "RecordingBrowser", "QuendalTestCase",
    "config", "main", "wait_until", "RecordingProxy", "Request", "Response", "reporting_page", "Session",
    "WindowWatcher", "XConn",
]
