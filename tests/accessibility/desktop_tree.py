#!/usr/bin/python3
# The program's window as a screen reader reads it on the desktop: over
# AT-SPI, on a session bus of its own and an X display
# (scripts/with-xvfb). The buttons by name, the three images with the words
# the window gives them; "alfa+" activated three times through AT-SPI, as a
# screen reader's user does it: the label reads 30, each change of the angle
# label and of the main view's description is announced once a click, and
# the animation's timer announces nothing. The view menu's items tell which
# view is chosen, and the mark moves when the other is chosen through AT-SPI.
import os
import subprocess
import sys
import time

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, GLib  # noqa: E402

program = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAIL:', what, flush=True)


def pump(seconds):
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


def tree(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from tree(child)


def find_app(pid, timeout=30):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid:
                nodes = list(tree(app))
                if sum(1 for n in nodes if n.get_role() == Atspi.Role.PUSH_BUTTON) >= 2:
                    return app
        time.sleep(0.2)
    return None


bus = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
time.sleep(1)
env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1')
app_process = subprocess.Popen([program], env=env)
try:
    app = find_app(app_process.pid)
    if app is None:
        print('FAIL: the program never showed its window over AT-SPI', flush=True)
        sys.exit(1)
    nodes = list(tree(app))
    buttons = {n.get_name(): n for n in nodes if n.get_role() == Atspi.Role.PUSH_BUTTON}
    images = [n for n in nodes if n.get_role() == Atspi.Role.IMAGE]
    labels = [n for n in nodes if n.get_role() == Atspi.Role.LABEL]

    check(set(buttons) == {'alfa -', 'alfa+'}, f'the buttons by name: {sorted(buttons)}')
    check([(i.get_name(), i.get_description()) for i in images] == [
        ('Неподвижный заряд, 0 градусов, прямая вдоль поля',
         'Угол между скоростью и полем 0 градусов. Заряд движется по прямой вдоль поля, вверх.'),
        ('Скорость, 0 градусов к полю', 'Вектор скорости направлен вдоль поля, вверх.'),
        ('Сила Лоренца, 0 процентов от наибольшей',
         'Длина полосы показывает модуль силы Лоренца при угле в 0 градусов к полю, 0 процентов от наибольшей, '
         'которая бывает при угле в 90 градусов.'),
    ], 'the three images with their words: ' + repr([(i.get_name(), i.get_description()) for i in images]))
    check([label.get_name() for label in labels] == ['alfa=', '0'],
          f'the labels: {[label.get_name() for label in labels]}')
    if failures or len(images) != 3 or len(labels) != 2:
        sys.exit(1)

    heard = []

    def on_change(event):
        if event.type in ('object:property-change:accessible-name', 'object:property-change:accessible-description'):
            heard.append((event.type.rsplit('-', 1)[-1], event.source.get_name() if event.source else ''))

    listener = Atspi.EventListener.new(on_change)
    listener.register('object:property-change:accessible-name')
    listener.register('object:property-change:accessible-description')

    pump(1.5)  # 150 timer events
    check(heard == [], f'the timer announced nothing: {heard}')

    heard.clear()
    plus = buttons['alfa+']
    for _ in range(3):
        Atspi.Action.do_action(plus, 0)
        pump(0.3)
    pump(1.0)

    check(labels[1].get_name() == '30', f'the angle label reads 30: {labels[1].get_name()!r}')
    check(images[0].get_description() == 'Угол между скоростью и полем 30 градусов. Заряд движется по винтовой '
          'линии, радиус 50 пикселей, шаг 544 пикселя, вдоль поля, вверх.',
          f'the main view is described at 30 degrees: {images[0].get_description()!r}')
    check(images[0].get_name() == 'Неподвижный заряд, 30 градусов, винтовая линия', f'{images[0].get_name()!r}')
    label_names = [who for kind, who in heard if kind == 'name' and who in ('10', '20', '30')]
    check(label_names == ['10', '20', '30'], f'the angle label announced once a click: {heard}')
    main_descriptions = [who for kind, who in heard if kind == 'description' and 'Неподвижный заряд' in who]
    check(len(main_descriptions) == 3, f"the main view's description announced once a click: {heard}")

    def view_items():
        items = {n.get_name(): n for n in tree(app) if n.get_name() in ('Неподвижный заряд', 'Неподвижное поле')}
        check(len(items) == 2, f'the view menu has its two items: {sorted(items)}')
        return items

    def checked_views():
        return sorted(name for name, item in view_items().items()
                      if item.get_state_set().contains(Atspi.StateType.CHECKED))

    check(checked_views() == ['Неподвижный заряд'], f'the chosen view is checked: {checked_views()}')
    Atspi.Action.do_action(view_items()['Неподвижное поле'], 0)
    pump(1.0)
    check(checked_views() == ['Неподвижное поле'], f'the check moved to the other view: {checked_views()}')
    check(images[0].get_name().startswith('Неподвижное поле'), f'the other view is shown: {images[0].get_name()!r}')
    Atspi.Action.do_action(view_items()['Неподвижное поле'], 0)  # the view already shown
    pump(1.0)
    check(checked_views() == ['Неподвижное поле'], f'choosing it again keeps its check: {checked_views()}')
finally:
    app_process.terminate()
    app_process.wait(10)
    bus.terminate()
    bus.wait(10)

print('FAILED' if failures else 'passed', flush=True)
sys.exit(1 if failures else 0)
