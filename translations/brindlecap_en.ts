<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>DeleteSheet</name>
    <message numerus="yes">
        <source>Delete %n app(s)?</source>
        <translation>
            <numerusform>Delete %n app?</numerusform>
            <numerusform>Delete %n apps?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FileSize</name>
    <message numerus="yes">
        <source>%1 byte(s)</source>
        <translation>
            <numerusform>%1 byte</numerusform>
            <numerusform>%1 bytes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message numerus="yes">
        <source>Deleted %n app(s).</source>
        <translation>
            <numerusform>Deleted %n app.</numerusform>
            <numerusform>Deleted %n apps.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Delete app(s)</source>
        <translation>
            <numerusform>Delete app</numerusform>
            <numerusform>Delete apps</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>brindlecap::AppInspector</name>
    <message numerus="yes">
        <source>%n app(s) selected; showing the first</source>
        <translation>
            <numerusform>%n app selected; showing the first</numerusform>
            <numerusform>%n apps selected; showing the first</numerusform>
        </translation>
    </message>
</context>
</TS>
