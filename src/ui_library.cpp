// Anchor of the quorvel_ui library; the area folders add its windows, dialogs and actions.
