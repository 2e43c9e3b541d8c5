// Shotcut's listing of the solvane frei0r filter: its name, the UI, and x and
// y as keyframable parameters (fractions of the frame, beyond it too).
import QtQuick 2.0
import org.shotcut.qml 1.0

Metadata {
    type: Metadata.Filter
    name: qsTr("Solvane Light")
    keywords: qsTr('light lighting shadow haze rays', 'search keywords for the Solvane video filter') + ' solvane'
    mlt_service: "frei0r.solvane"
    qml: "ui.qml"

    keyframes {
        allowAnimateIn: false
        allowAnimateOut: false
        simpleProperties: ['1', '2']
        parameters: [
            Parameter {
                name: qsTr('Light X')
                property: '1'
                isCurve: true
                minimum: -1
                maximum: 2
            },
            Parameter {
                name: qsTr('Light Y')
                property: '2'
                isCurve: true
                minimum: -1
                maximum: 2
            }
        ]
    }
}
