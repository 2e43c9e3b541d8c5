// Shotcut's panel for the solvane frei0r filter, in the plug-in panel's own
// units. A new filter gets every parameter set once, with "preset first" on,
// so that boxes and ticks left at their defaults keep a chosen preset's values.
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Dialogs 1.3
import QtQuick.Layouts 1.12
import Shotcut.Controls 1.0 as Shotcut

Item {
    id: root
    width: 350
    height: 520

    // index, label, default, minimum, maximum, decimals, suffix
    property var boxes: [
        ['20', qsTr('Strength'), 20, 1, 100, 0, ' %'],
        ['21', qsTr('Falloff'), 250, 1, 32768, 0, ' px'],
        ['22', qsTr('Sampling'), 0, 0, 10, 0, ''],
        ['23', qsTr('Size'), 10, 1, 100, 0, ''],
        ['24', qsTr('Power'), 1, 0.1, 100, 1, ' %'],
        ['25', qsTr('Mult.'), 1, 0.1, 10, 2, ''],
        ['26', qsTr('Reference width'), 0, 0, 16384, 0, ' px']
    ]
    property var ticks: [['5', qsTr('Lighted')], ['6', qsTr('Shaded')], ['7', qsTr('Fade')],
        ['8', qsTr('Volumic Haze')], ['9', qsTr('Raytracing')], ['10', qsTr('High quality')]]

    // The controls take the filter's values only when told to: while they do,
    // their changes are not written back.
    property bool blockUpdate: true
    signal refresh()

    function position() {
        return Math.max(producer.position - (filter.in - producer.in), 0);
    }

    function setLight(name, value) {
        if (blockUpdate)
            return;
        if (filter.keyframeCount(name) > 0)
            filter.set(name, value, position());
        else
            filter.set(name, value);
    }

    function setValue(name, value) {
        if (!blockUpdate)
            filter.set(name, value);
    }

    function setControls() {
        blockUpdate = true;
        refresh();
        blockUpdate = false;
    }

    Component.onCompleted: {
        if (filter.isNew) {
            filter.set('0', '');
            filter.set('1', 0.5);
            filter.set('2', 0.5);
            filter.set('3', '');
            for (var t = 0; t < ticks.length; ++t)
                filter.set(ticks[t][0], 0);
            for (var b = 0; b < boxes.length; ++b)
                filter.set(boxes[b][0], boxes[b][2]);
            filter.set('17', 0.01);
            filter.set('18', 1);
        }
        setControls();
    }

    Connections {
        target: producer
        function onPositionChanged() { setControls(); }
    }

    FileDialog {
        id: presetDialog
        title: qsTr('Choose a .light preset')
        nameFilters: ['Solvane presets (*.light)']
        onAccepted: {
            var path = presetDialog.fileUrl.toString().replace(/^file:\/\//, '');
            presetField.text = decodeURIComponent(path);
            setValue('0', presetField.text);
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8

        RowLayout {
            Label { text: qsTr('Preset') }
            TextField {
                id: presetField
                Layout.fillWidth: true
                onEditingFinished: setValue('0', text)
                Connections {
                    target: root
                    function onRefresh() { presetField.text = filter.get('0'); }
                }
            }
            Button {
                text: qsTr('Open...')
                onClicked: presetDialog.open()
            }
        }

        RowLayout {
            Label { text: qsTr('Light X') }
            Shotcut.SliderSpinner {
                id: lightX
                minimumValue: -100
                maximumValue: 200
                suffix: ' %'
                onValueChanged: setLight('1', value / 100)
                Connections {
                    target: root
                    function onRefresh() { lightX.value = filter.getDouble('1', position()) * 100; }
                }
            }
        }
        RowLayout {
            Label { text: qsTr('Light Y') }
            Shotcut.SliderSpinner {
                id: lightY
                minimumValue: -100
                maximumValue: 200
                suffix: ' %'
                onValueChanged: setLight('2', value / 100)
                Connections {
                    target: root
                    function onRefresh() { lightY.value = filter.getDouble('2', position()) * 100; }
                }
            }
        }

        GridLayout {
            columns: 3
            Repeater {
                model: root.ticks
                CheckBox {
                    id: tick
                    text: modelData[1]
                    onClicked: setValue(modelData[0], checked ? 1 : 0)
                    Connections {
                        target: root
                        function onRefresh() { tick.checked = filter.getDouble(modelData[0]) >= 0.5; }
                    }
                }
            }
        }

        Repeater {
            model: root.boxes
            RowLayout {
                Label { text: modelData[1] }
                Shotcut.SliderSpinner {
                    id: box
                    minimumValue: modelData[3]
                    maximumValue: modelData[4]
                    decimals: modelData[5]
                    suffix: modelData[6]
                    onValueChanged: setValue(modelData[0], value)
                    Connections {
                        target: root
                        function onRefresh() { box.value = filter.getDouble(modelData[0]); }
                    }
                }
            }
        }

        RowLayout {
            Label { text: qsTr('Density') }
            Shotcut.SliderSpinner {
                id: density
                minimumValue: 0
                maximumValue: 100
                decimals: 1
                suffix: ' %'
                onValueChanged: setValue('17', value / 100)
                Connections {
                    target: root
                    function onRefresh() { density.value = filter.getDouble('17') * 100; }
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
